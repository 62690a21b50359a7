// The colour cube's distance transform. Each cell holds a key, distance x 256 + index,
// so the smallest key names the nearest entry and, among equally near ones, the lowest
// index. Starting from each entry's own cell (distance 0), relaxing along one axis,
// then the next, then the third (each key the smallest of itself and a neighbour's key
// plus one unit of distance, forwards and then backwards) leaves in every cell the
// minimum over all entries e of distance(colour, e) x 256 + e, because the sum of
// absolute differences adds up axis by axis: exactly what the plain search finds.
#include "builder/color_cube.h"

#include <algorithm>
#include <cstdlib>

constexpr int slab_cells = cube_side * cube_side;  // one red value: green rows of blue
constexpr int palette_entries = 256;
constexpr std::uint16_t one_unit = 256;  // one unit of distance in a key
// No entry found yet: beyond every real key (at most 3 x 63 x 256 + 255 = BDFFh), and
// far + one_unit still fits in 16 bits, so relaxing never wraps.
constexpr std::uint16_t far_key = 0xFE00;

alignas(32) std::uint8_t cube_nearest[cube_cells];

// Keys after the blue, green and upward red passes.
alignas(32) static std::uint16_t upward_keys[cube_cells];

static const Palette* cube_palette;

// The passes are inlined into one transform per instruction set, which vectorises them.
[[gnu::always_inline]] static inline std::uint16_t relaxed(std::uint16_t key, std::uint16_t neighbour) {
    return std::min(key, static_cast<std::uint16_t>(neighbour + one_unit));
}

// Blue and green within one red slab: each entry's key spreads along its blue line
// (computed outright: few entries share a slab), then along the green rows both ways.
[[gnu::always_inline]] static inline void relax_slab(std::uint16_t* keys, const std::uint8_t* entries, int count) {
    std::fill(keys, keys + slab_cells, far_key);
    if (count == 0)
        return;
    for (int n = 0; n < count; ++n) {
        const std::uint8_t e = entries[n];
        const PaletteColor entry = cube_palette->colors[e];
        std::uint16_t* line = keys + entry.green * cube_side;
        for (int blue = 0; blue < cube_side; ++blue)
            line[blue] = std::min(line[blue], static_cast<std::uint16_t>(std::abs(blue - entry.blue) * one_unit + e));
    }
    for (int green = 1; green < cube_side; ++green) {
        std::uint16_t* __restrict row = keys + green * cube_side;
        const std::uint16_t* __restrict previous = row - cube_side;
        for (int blue = 0; blue < cube_side; ++blue)
            row[blue] = relaxed(row[blue], previous[blue]);
    }
    for (int green = cube_side - 2; green >= 0; --green) {
        std::uint16_t* __restrict row = keys + green * cube_side;
        const std::uint16_t* __restrict next = row + cube_side;
        for (int blue = 0; blue < cube_side; ++blue)
            row[blue] = relaxed(row[blue], next[blue]);
    }
}

[[gnu::always_inline]] static inline void relax_upward(std::uint16_t* __restrict keys, const std::uint16_t* __restrict below) {
    for (int k = 0; k < slab_cells; ++k)
        keys[k] = relaxed(keys[k], below[k]);
}

// The downward red pass: `above` holds the final keys of the slab above and receives
// this slab's; the cube keeps only their indexes.
[[gnu::always_inline]] static inline void finish_slab(std::uint8_t* __restrict nearest, const std::uint16_t* __restrict upward,
                           std::uint16_t* __restrict above) {
    for (int k = 0; k < slab_cells; ++k) {
        const std::uint16_t key = relaxed(upward[k], above[k]);
        above[k] = key;
        nearest[k] = static_cast<std::uint8_t>(key);
    }
}

// Slab by slab upwards while each slab is still in the cache, then downwards.
[[gnu::always_inline]] static inline void transform(const std::uint8_t* entries_by_slab, const int* slab_start) {
    for (int slab = 0; slab < cube_side; ++slab) {
        std::uint16_t* keys = upward_keys + slab * slab_cells;
        relax_slab(keys, entries_by_slab + slab_start[slab], slab_start[slab + 1] - slab_start[slab]);
        if (slab > 0)
            relax_upward(keys, keys - slab_cells);
    }
    alignas(32) std::uint16_t above[slab_cells];
    std::fill(above, above + slab_cells, far_key);
    for (int slab = cube_side - 1; slab >= 0; --slab)
        finish_slab(cube_nearest + slab * slab_cells, upward_keys + slab * slab_cells, above);
}

static void transform_plain(const std::uint8_t* entries_by_slab, const int* slab_start) {
    transform(entries_by_slab, slab_start);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] static void transform_avx2(const std::uint8_t* entries_by_slab, const int* slab_start) {
    transform(entries_by_slab, slab_start);
}
#endif

void build_color_cube(const Palette* palette, int count, [[maybe_unused]] bool with_avx2) {
    cube_palette = palette;
    // The entries sorted by red, so that each slab finds its own.
    int slab_start[cube_side + 1] = {};
    for (int e = 0; e < count; ++e)
        ++slab_start[palette->colors[e].red + 1];
    for (int slab = 0; slab < cube_side; ++slab)
        slab_start[slab + 1] += slab_start[slab];
    int next_place[cube_side];
    std::copy(slab_start, slab_start + cube_side, next_place);
    std::uint8_t entries_by_slab[palette_entries];
    for (int e = 0; e < count; ++e)
        entries_by_slab[next_place[palette->colors[e].red]++] = static_cast<std::uint8_t>(e);
#if defined(__x86_64__)
    if (with_avx2) {
        transform_avx2(entries_by_slab, slab_start);
        return;
    }
#endif
    transform_plain(entries_by_slab, slab_start);
}
