// What the search module's kernels share: the prepared palette laid out for vector
// loads, and the kernels themselves. One of two twin files defines them, chosen when the
// library is built: kernels_x86.cpp (SSE2 and AVX2, picked at run time by what the CPU
// offers) or kernels_portable.cpp (plain C++ for every other machine).
#pragma once

#include <cstdint>

#include "colour/colour_space.h"
#include "colour/nearest_search.h"
#include "mapdata/map_types.h"

// The searched entries one component to a plane, so that one load fetches the same
// component of 16 or 32 neighbouring entries. Places from `count` to 255, and excluded
// entries, hold 255 in every plane: at least 192 away from any 6-bit colour in each
// component, their distance saturates at 255 and never beats a real entry's (at most
// 3 x 63 = 189).
struct SearchPlanes {
    alignas(32) std::uint8_t red[palette_entries];
    alignas(32) std::uint8_t green[palette_entries];
    alignas(32) std::uint8_t blue[palette_entries];
    alignas(32) std::uint8_t index[palette_entries];  // 0, 1, ..., 255: an entry's own number
    std::int16_t count;                               // entries searched, 1 to 256
};

// The entries searched by a squared-difference metric, as points of three 16-bit
// coordinates, in blocks of point_block sorted by their first coordinate x: the first
// two coordinates of each point side by side in `pairs`, the third beside a 0 in
// `thirds`, so that one multiply-add of the differences gives a sum of two squares. The
// key of a point is its squared distance x 256 OR its index_key: the entry's index, or
// all ones for the places that fill the last block, which so never win. Coordinates
// differ by less than 2^12 and squared distances stay below 2^24 (colour_space.h).
constexpr int point_block = 32;
// Every x a point can have: L*, a* and b* in tenths lie in -1100 to 1000, RGB in 0-63.
constexpr int point_x_span = 2112;
struct SearchPoints {
    alignas(32) std::int16_t pairs[2 * palette_entries];
    alignas(32) std::int16_t thirds[2 * palette_entries];
    alignas(32) std::uint32_t index_keys[palette_entries];
    // The smallest and largest x of each block's points.
    std::int16_t lowest_x[palette_entries / point_block];
    std::int16_t highest_x[palette_entries / point_block];
    std::int16_t blocks;  // 1 to 8
    // For each x from first_x to first_x + point_x_span - 1, the first block whose
    // highest x is not below it (the last block beyond them all).
    std::int16_t first_x;
    std::uint8_t start_block[point_x_span];
};

// -1 when this machine runs the kernel of `path` (search_sse2, search_avx2), else 0.
int kernel_runs(SearchPath path);
// The widest kernel this machine runs: the one search_cube uses for single searches.
SearchPath widest_kernel();

// Nearest prepared entry to a colour whose components are all 0-63, where every
// prepared entry's components are too, by `kernel` (one that kernel_runs); the same
// result as the plain search.
int nearest_in_planes(SearchPath kernel, const SearchPlanes* planes, PaletteColor colour);
// The prepared point whose key is smallest, by `kernel`; the same result as the plain
// search over the points.
int nearest_in_points(SearchPath kernel, const SearchPoints* points, ColourPoint colour);
