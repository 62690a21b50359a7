// The colour cube's distance transform, inlined by each kernel twin into a transform of
// its own instruction set (color_cube.cpp tells how it works).
#pragma once

#include <algorithm>
#include <cstdlib>

#include "colour/color_cube.h"

constexpr int cube_chunk_width = 16;                                        // blue values per chunk
constexpr int cube_chunk_slab = cube_side * cube_chunk_width;               // one red value of a chunk
constexpr int cube_chunk_cells = cube_side * cube_side * cube_chunk_width;  // red major, then green
constexpr std::uint16_t cube_one_unit = 256;                                // one unit of distance in a key
// No entry found yet: beyond every real key (at most 3 x 63 x 256 + 255 = BDFFh), and
// cube_far_key + cube_one_unit still fits in 16 bits, so relaxing never wraps.
constexpr std::uint16_t cube_far_key = 0xFE00;

// The keys of the chunk being transformed.
extern std::uint16_t color_cube_chunk[cube_chunk_cells];

// Over `rows` consecutive rows of `width` keys: each key becomes the smallest of itself
// and its neighbours' keys plus one unit per row between them, upwards and back.
[[gnu::always_inline]] inline void relax_rows(std::uint16_t* keys, int rows, int width) {
    for (int r = 1; r < rows; ++r) {
        std::uint16_t* __restrict row = keys + r * width;
        const std::uint16_t* __restrict previous = row - width;
        for (int k = 0; k < width; ++k)
            row[k] = std::min(row[k], static_cast<std::uint16_t>(previous[k] + cube_one_unit));
    }
    for (int r = rows - 2; r >= 0; --r) {
        std::uint16_t* __restrict row = keys + r * width;
        const std::uint16_t* __restrict next = row + width;
        for (int k = 0; k < width; ++k)
            row[k] = std::min(row[k], static_cast<std::uint16_t>(next[k] + cube_one_unit));
    }
}

// The blue values first_blue to first_blue + cube_chunk_width - 1 of every colour.
[[gnu::always_inline]] inline void transform_chunk(const Palette* palette, const std::uint8_t* entries, int count,
                                                  int first_blue) {
    std::fill(color_cube_chunk, color_cube_chunk + cube_chunk_cells, cube_far_key);
    // Blue, computed outright: each entry's key along its own line.
    for (int listed = 0; listed < count; ++listed) {
        const int e = entries[listed];
        const PaletteColor entry = palette->colors[e];
        std::uint16_t* line = color_cube_chunk + (entry.red * cube_side + entry.green) * cube_chunk_width;
        for (int k = 0; k < cube_chunk_width; ++k) {
            const auto key = static_cast<std::uint16_t>(std::abs(first_blue + k - entry.blue) * cube_one_unit + e);
            line[k] = std::min(line[k], key);
        }
    }
    for (int red = 0; red < cube_side; ++red)
        relax_rows(color_cube_chunk + red * cube_chunk_slab, cube_side, cube_chunk_width);
    relax_rows(color_cube_chunk, cube_side, cube_chunk_slab);
    for (int line = 0; line < cube_side * cube_side; ++line)
        for (int k = 0; k < cube_chunk_width; ++k)
            color_cube[line * cube_side + first_blue + k] = static_cast<std::uint8_t>(color_cube_chunk[line * cube_chunk_width + k]);
}

[[gnu::always_inline]] inline void transform_color_cube(const Palette* palette, const std::uint8_t* entries, int count) {
    for (int first_blue = 0; first_blue < cube_side; first_blue += cube_chunk_width)
        transform_chunk(palette, entries, count, first_blue);
}

