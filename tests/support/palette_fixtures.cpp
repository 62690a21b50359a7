/*
 * Builds palettes as source text, DAC units or a PLAYPAL lump, and finds nearest colours by plain
 * search. Text and WAD bytes are made in memory and returned; table_from_file goes the other way,
 * passing text through a temporary stream to read_number. No function keeps state between calls.
 */
#include "tests/support/palette_fixtures.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "mapdata/number_reader.h"
#include "tests/support/wad_fixtures.h"

std::string source_palette_text(const std::vector<Color8>& colors) {
    std::string text = std::to_string(colors.size()) + "\n";
    for (const Color8& c : colors)
        text += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + "\n";
    return text;
}

std::string with_cr_line_ends(const std::string& text) {
    std::string ends;
    // An LF right after a CR is dropped, as that CR already ends the line, and any other LF
    // becomes a CR: "1\r\n2\n" gives "1\r2\r". The test for i == 0 keeps text[i - 1] within the
    // string.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\n' || i == 0 || text[i - 1] != '\r')
            ends += text[i] == '\n' ? '\r' : text[i];
    return ends;
}

Palette dac_palette(const std::vector<Color8>& colors) {
    Palette palette{};
    // Each component is cut to its low 8 bits and then to the upper 6 of those: 255 gives 63, and
    // 256 wraps to 0. There may be no more colours than palette.colors has entries.
    for (std::size_t i = 0; i < colors.size(); ++i)
        palette.colors[i] = PaletteColor{static_cast<std::uint8_t>((colors[i].red & 0xFF) >> 2),
                                         static_cast<std::uint8_t>((colors[i].green & 0xFF) >> 2),
                                         static_cast<std::uint8_t>((colors[i].blue & 0xFF) >> 2)};
    return palette;
}

int plain_nearest(const Palette& palette, int count, PaletteColor colour) {
    int best = 0;
    int best_distance = 0x7FFF;
    for (int e = 0; e < count; ++e) {
        const PaletteColor p = palette.colors[e];
        const int distance = std::abs(colour.red - p.red) + std::abs(colour.green - p.green) + std::abs(colour.blue - p.blue);
        // Strictly less keeps the lowest index on a tie; the starting 0x7FFF is above the largest
        // sum of 8-bit differences, 3 * 255 = 765.
        if (distance < best_distance) {
            best = e;
            best_distance = distance;
        }
    }
    return best;
}

Palette random_palette(unsigned seed, int largest) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> component(0, largest);
    Palette p{};
    for (PaletteColor& c : p.colors)
        c = {static_cast<std::uint8_t>(component(random)), static_cast<std::uint8_t>(component(random)),
             static_cast<std::uint8_t>(component(random))};
    return p;
}

Table table_from_file(const std::string& file, int n) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(file.data(), 1, file.size(), stream);
    std::rewind(stream);
    std::int64_t value = 0;
    // Takes the table size off the front of the stream; n, not this value, sets the dimensions.
    read_number(stream, &value);
    Table table(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n), -1));
    for (auto& row : table)
        for (int& entry : row)
            if (read_number(stream, &value) != NumberRead::none)
                entry = static_cast<int>(value);
    std::fclose(stream);
    return table;
}

std::string playpal_wad(const std::vector<Color8>& colors, int palettes, const char* kind) {
    std::string playpal;
    for (int i = 0; i < 256; ++i) {
        // The loop stops at 256, so one copy is 256 * 3 = 768 bytes however many colours are
        // given.
        const Color8 c = i < static_cast<int>(colors.size()) ? colors[static_cast<std::size_t>(i)] : Color8{0, 0, 0};
        playpal += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
    }
    std::string all;
    for (int k = 0; k < palettes; ++k)
        all += playpal;
    return wad_bytes({{"PLAYPAL", all}}, kind);
}
