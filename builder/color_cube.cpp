// The colour cube's distance transform. Each cell holds a key, distance x 256 + index,
// so the smallest key names the nearest entry and, among equally near ones, the lowest
// index. Starting from each entry's own cell (distance 0), relaxing along one axis,
// then the next, then the third (each key the smallest of itself and a neighbour's key
// plus one unit of distance, forwards and then backwards) leaves in every cell the
// minimum over all entries e of distance(colour, e) x 256 + e, because the sum of
// absolute differences adds up axis by axis: exactly what the plain search finds.
//
// The green and red passes never mix two blue values, so the cube is transformed one
// narrow range of blue values at a time in a small buffer, and only the finished
// indexes are kept: a fresh process pays for every page it touches (build_scratch.h).
#include "builder/color_cube.h"

#include <algorithm>
#include <cstdlib>

constexpr int chunk_width = cube_chunk_width;                 // blue values per chunk
constexpr int chunk_slab = cube_side * chunk_width;           // one red value of a chunk
constexpr int chunk_cells = cube_chunk_cells;                 // red major, then green
constexpr std::uint16_t one_unit = 256;                       // one unit of distance in a key
// No entry found yet: beyond every real key (at most 3 x 63 x 256 + 255 = BDFFh), and
// far + one_unit still fits in 16 bits, so relaxing never wraps.
constexpr std::uint16_t far_key = 0xFE00;

static std::uint8_t* const cube_nearest = build_scratch.cube.nearest;
static std::uint16_t* const chunk_keys = build_scratch.cube.chunk_keys;

// The passes are inlined into one transform per instruction set, which vectorises them.

// Over `rows` consecutive rows of `width` keys: each key becomes the smallest of itself
// and its neighbours' keys plus one unit per row between them, upwards and back.
[[gnu::always_inline]] static inline void relax_rows(std::uint16_t* keys, int rows, int width) {
    for (int r = 1; r < rows; ++r) {
        std::uint16_t* __restrict row = keys + r * width;
        const std::uint16_t* __restrict previous = row - width;
        for (int k = 0; k < width; ++k)
            row[k] = std::min(row[k], static_cast<std::uint16_t>(previous[k] + one_unit));
    }
    for (int r = rows - 2; r >= 0; --r) {
        std::uint16_t* __restrict row = keys + r * width;
        const std::uint16_t* __restrict next = row + width;
        for (int k = 0; k < width; ++k)
            row[k] = std::min(row[k], static_cast<std::uint16_t>(next[k] + one_unit));
    }
}

// The blue values first_blue to first_blue + chunk_width - 1 of every colour.
[[gnu::always_inline]] static inline void transform_chunk(const Palette* palette, int count, int first_blue) {
    std::fill(chunk_keys, chunk_keys + chunk_cells, far_key);
    // Blue, computed outright: each entry's key along its own line.
    for (int e = 0; e < count; ++e) {
        const PaletteColor entry = palette->colors[e];
        std::uint16_t* line = chunk_keys + (entry.red * cube_side + entry.green) * chunk_width;
        for (int k = 0; k < chunk_width; ++k) {
            const auto key = static_cast<std::uint16_t>(std::abs(first_blue + k - entry.blue) * one_unit + e);
            line[k] = std::min(line[k], key);
        }
    }
    for (int red = 0; red < cube_side; ++red)
        relax_rows(chunk_keys + red * chunk_slab, cube_side, chunk_width);
    relax_rows(chunk_keys, cube_side, chunk_slab);
    for (int line = 0; line < cube_side * cube_side; ++line)
        for (int k = 0; k < chunk_width; ++k)
            cube_nearest[line * cube_side + first_blue + k] = static_cast<std::uint8_t>(chunk_keys[line * chunk_width + k]);
}

[[gnu::always_inline]] static inline void transform(const Palette* palette, int count) {
    for (int first_blue = 0; first_blue < cube_side; first_blue += chunk_width)
        transform_chunk(palette, count, first_blue);
}

static void transform_plain(const Palette* palette, int count) {
    transform(palette, count);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] static void transform_avx2(const Palette* palette, int count) {
    transform(palette, count);
}
#endif

void build_color_cube(const Palette* palette, int count, [[maybe_unused]] bool with_avx2) {
#if defined(__x86_64__)
    if (with_avx2) {
        transform_avx2(palette, count);
        return;
    }
#endif
    transform_plain(palette, count);
}
