// The builder as first written, for comparison with the real one: every mix searched
// entry by entry, every table entry written with its own fprintf. Linked with the
// builder's core in place of its search and its table writer.
#include <cstdio>
#include <cstdlib>

#include "mapdata/blend_table_writer.h"
#include "colour/nearest_search.h"

static const Palette* searched_palette;
static std::int16_t searched_count;

int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour) {
    std::int16_t best = 0x7FFF;
    int result = 0;
    for (std::int16_t e = 0; e < count; ++e) {
        const PaletteColor& candidate = palette->colors[e];
        const auto distance = static_cast<std::int16_t>(std::abs(colour.red - candidate.red) +
                                                        std::abs(colour.green - candidate.green) +
                                                        std::abs(colour.blue - candidate.blue));
        if (distance < best) {
            best = distance;
            result = e;
        }
    }
    return result;
}

void prepare_blend_search(const Palette* palette, std::int16_t count) {
    searched_palette = palette;
    searched_count = count;
}

void nearest_of_row_mixes(std::int16_t row, std::uint8_t* results) {
    const PaletteColor a = searched_palette->colors[row];
    for (std::int16_t j = 0; j < row; ++j) {
        const PaletteColor b = searched_palette->colors[j];
        const PaletteColor mix = {static_cast<std::uint8_t>((a.red + b.red) / 2),
                                  static_cast<std::uint8_t>((a.green + b.green) / 2),
                                  static_cast<std::uint8_t>((a.blue + b.blue) / 2)};
        results[j] = static_cast<std::uint8_t>(nearest_color(searched_palette, searched_count, mix));
    }
}

int write_blend_table_header(std::FILE* stream, std::int16_t n) {
    return std::fprintf(stream, "%hd\r\n\r\n", n) < 0 ? 0 : -1;
}

int write_blend_table(const BlendTable* table, std::FILE* stream) {
    std::fputs("\r\n\r\n", stream);
    for (std::int16_t r = 0; r < table->size; ++r)
        for (std::int16_t c = 0; c < table->size; ++c)
            std::fprintf(stream, "%hd\r\n", table->rows[r][c]);
    return std::ferror(stream) ? 0 : -1;
}
