/*
 * Turns finished shade tables into bytes on a stream the caller provides. The text form is built
 * part by part in a buffer: put_number and put_line_end each return the place where the next piece
 * goes, and write_all sends the part off. The raw maps go out straight from the table, and
 * write_palette_data puts that same writer between its own parts. The C header is left to
 * write_c_header, which gets the names, sizes and converted colours. After a failed write the
 * functions return false, and what went out before it stays in the stream.
 */
#include "shades/shade_map_writers.h"

#include <string>

#include "cheader/c_header.h"
#include "colour/colour_space.h"
// Map entries a line of the text file holds, for a file that reads as a table.
constexpr int entries_per_line = 16;

// The digits of a number from 0 to 999 at `end`; returns the place after them.
static char* put_number(char* end, int value) {
    if (value >= 100)
        *end++ = static_cast<char>('0' + value / 100);
    // Tests the whole value, not the digit, so that 105 keeps the zero in its middle.
    if (value >= 10)
        *end++ = static_cast<char>('0' + value / 10 % 10);
    *end++ = static_cast<char>('0' + value % 10);
    return end;
}

static char* put_line_end(char* end) {
    *end++ = '\r';
    *end++ = '\n';
    return end;
}

static bool write_all(std::FILE* stream, const void* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, stream) == length;
}

bool write_shade_map_text(std::FILE* stream, const ShadeTables* tables, const Palette* palette, std::int16_t count,
                          std::int16_t levels) {
    // Room for the longest part written at once: a map of 256 entries, each at most
    // three digits and a separator, with its empty line before it.
    static char text[palette_entries * 5 + 4];
    char* end = put_line_end(put_number(text, count));
    end = put_line_end(put_line_end(put_number(end, levels)));
    if (!write_all(stream, text, static_cast<std::size_t>(end - text)))
        return false;
    for (std::int16_t i = 0; i < count; ++i) {
        const PaletteColor colour = palette->colors[i];
        // Each part is built from the start of text again, so the one before it must have been
        // written by now.
        end = put_number(text, colour.red);
        *end++ = ' ';
        end = put_number(end, colour.green);
        *end++ = ' ';
        end = put_line_end(put_number(end, colour.blue));
        if (!write_all(stream, text, static_cast<std::size_t>(end - text)))
            return false;
    }
    for (std::int16_t k = 0; k < levels; ++k) {
        end = put_line_end(text);
        for (std::int16_t i = 0; i < count; ++i) {
            end = put_number(end, tables->fades[k][i]);
            // One test for both cases, so that 32 entries do not end their last line twice; 37
            // entries give lines of 16, 16 and 5.
            if ((i + 1) % entries_per_line == 0 || i + 1 == count)
                end = put_line_end(end);
            else
                *end++ = ' ';
        }
        if (!write_all(stream, text, static_cast<std::size_t>(end - text)))
            return false;
    }
    return true;
}

bool write_raw_shade_maps(std::FILE* stream, const ShadeTables* tables, std::int16_t levels) {
    // The rows of fades lie one after another without gaps, so the first levels * 256 bytes are
    // maps 0 to levels - 1.
    return write_all(stream, tables->fades, static_cast<std::size_t>(levels) * palette_entries);
}

bool write_palette_data(std::FILE* stream, const ShadeTables* tables, const Palette* palette, std::int16_t levels) {
    // Split by value, so the low byte comes first on any machine: 32 levels give the bytes 32 and
    // 0.
    const auto count = static_cast<std::uint16_t>(levels);
    const std::uint8_t count_bytes[2] = {static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
    // The order of the operands is the order in the file, and the first failure stops the rest.
    return write_all(stream, palette->colors, sizeof(Palette)) && write_all(stream, count_bytes, sizeof count_bytes) &&
           write_raw_shade_maps(stream, tables, levels) && write_all(stream, tables->blend, sizeof tables->blend);
}

bool write_c_shade_maps(std::FILE* stream, const ShadeTables* tables, const Palette* palette, std::int16_t count,
                        std::int16_t levels, const char* array_name, const char* palette_name, const char* options) {
    std::uint8_t colours[palette_entries][3];
    for (int i = 0; i < palette_entries; ++i) {
        colours[i][0] = static_cast<std::uint8_t>(eight_bit_component(palette->colors[i].red));
        colours[i][1] = static_cast<std::uint8_t>(eight_bit_component(palette->colors[i].green));
        colours[i][2] = static_cast<std::uint8_t>(eight_bit_component(palette->colors[i].blue));
    }
    const std::string summary = std::to_string(levels) + " shade maps of " + std::to_string(palette_entries) + " entries";
    const std::string meaning = "Entry [k][i] is the palette index nearest to colour i faded k/" + std::to_string(levels) +
                                " of the way to the target colour; the palette's " + std::to_string(count) +
                                " colours are followed by black.";
    // The c_str() pointers hold only while summary and meaning live, so both are named strings
    // that outlast the call below.
    const CHeader header = {"shademaps", array_name, summary.c_str(), palette_name, options, meaning.c_str(),
                            &tables->fades[0][0], levels, palette_entries, &colours[0][0], palette_entries};
    return write_c_header(stream, &header);
}
