// The colour cube's distance transform, inlined by each kernel twin into a transform of
// its own instruction set. Each cell holds a key, distance x 256 + index, so the
// smallest key names the nearest entry and, among equally near ones, the lowest index.
// Starting from each entry's own cell (distance 0), relaxing along one axis, then the
// next, then the third (each key the smallest of itself and a neighbour's key plus one
// unit of distance, forwards and then backwards) leaves in every cell the minimum over
// all entries e of distance(colour, e) x 256 + e, because the sum of absolute
// differences adds up axis by axis: exactly what the plain search finds.
//
// The green and red passes never mix two blue values, so the cube is transformed one
// narrow range of blue values at a time in a small buffer of keys, and only the
// finished indexes are kept: a fresh process pays for every page it touches.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "colour/color_cube.h"

constexpr int cube_chunk_slab = cube_side * cube_chunk_width;  // one red value of a chunk, then green
constexpr std::uint16_t cube_one_unit = 256;                   // one unit of distance in a key
// No entry found yet: beyond every real key (at most 3 x 63 x 256 + 255 = BDFFh), and
// cube_far_key + cube_one_unit still fits in 16 bits, so relaxing never wraps.
constexpr std::uint16_t cube_far_key = 0xFE00;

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
                                                  int first_blue, std::uint8_t* __restrict cube,
                                                  std::uint16_t* __restrict keys) {
    std::fill(keys, keys + cube_chunk_cells, cube_far_key);
    // Blue, computed outright: each entry's key along its own line.
    for (int listed = 0; listed < count; ++listed) {
        const int e = entries[listed];
        const PaletteColor entry = palette->colors[e];
        std::uint16_t* line = keys + (entry.red * cube_side + entry.green) * cube_chunk_width;
        for (int k = 0; k < cube_chunk_width; ++k) {
            const auto key = static_cast<std::uint16_t>(std::abs(first_blue + k - entry.blue) * cube_one_unit + e);
            line[k] = std::min(line[k], key);
        }
    }
    for (int red = 0; red < cube_side; ++red)
        relax_rows(keys + red * cube_chunk_slab, cube_side, cube_chunk_width);
    relax_rows(keys, cube_side, cube_chunk_slab);
    for (int line = 0; line < cube_side * cube_side; ++line)
        for (int k = 0; k < cube_chunk_width; ++k)
            cube[line * cube_side + first_blue + k] = static_cast<std::uint8_t>(keys[line * cube_chunk_width + k]);
}

[[gnu::always_inline]] inline void transform_color_cube(const Palette* palette, const std::uint8_t* entries, int count,
                                                       std::uint8_t* cube, std::uint16_t* keys) {
    for (int first_blue = 0; first_blue < cube_side; first_blue += cube_chunk_width)
        transform_chunk(palette, entries, count, first_blue, cube, keys);
}
