// The prepared palette as the search's kernels read it: laid out for vector loads.
#pragma once

#include <cstdint>

#include "colour/colour_space.h"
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

// The entries searched by a metric of coordinates in double precision: CIELAB for lab and
// ciede2000, Oklab for oklab. A point's distance is ((dx^2 + dy^2) + dz^2) of its
// coordinate differences, in that order, or ciede2000_squared; the smallest distance
// wins, and of equal ones the lowest index. The points lie in blocks of
// coordinate_block, with each block's box: the least and greatest of each coordinate of
// its points. For lab and oklab a block holds near points (the set halved again and
// again across its widest side), and the blocks lie in groups of block_group with the
// box of them all; for ciede2000, whose bounds are strongest in lightness, the blocks
// are runs of L*. The last block is filled with places whose index never wins.
constexpr int coordinate_block = 8;
constexpr int coordinate_blocks = palette_entries / coordinate_block;
constexpr int block_group = 4;
constexpr int block_groups = coordinate_blocks / block_group;
struct SearchCoordinates {
    alignas(32) double first[palette_entries];   // L*, or Oklab's L
    alignas(32) double second[palette_entries];  // a
    alignas(32) double third[palette_entries];   // b
    alignas(32) std::int32_t index[palette_entries];
    alignas(32) double index_value[palette_entries];  // the same, for vector minimums
    alignas(32) double chroma[palette_entries];       // ciede2000: each point's C*ab
    alignas(32) double unit_a[palette_entries];       // and the unit vector of its hue (0, 0 for grey)
    alignas(32) double unit_b[palette_entries];
    // Boxes past the last block lie far beyond any colour.
    alignas(32) double box_low[3][coordinate_blocks];
    alignas(32) double box_high[3][coordinate_blocks];
    alignas(32) double group_low[3][block_groups];
    alignas(32) double group_high[3][block_groups];
    // lab, oklab: the cuts that made the blocks, from the whole set down: a part of b
    // blocks at node k was cut into its first (b + 1) / 2 blocks (node 2 k + 1), whose
    // coordinates split_axis are at most split_value, and the rest (node 2 k + 2).
    std::int8_t split_axis[coordinate_blocks];
    double split_value[coordinate_blocks];
    std::int16_t blocks;  // 1 to 32
    bool ciede2000;       // distances by CIEDE2000
};
constexpr std::int32_t never_winning_index = 0x7FFFFFFF;

// The entries searched by a squared-difference metric, as points of three 16-bit
// coordinates, in blocks of point_block sorted by their first coordinate x: the first
// two coordinates of each point side by side in `pairs`, the third beside a 0 in
// `thirds`, so that one multiply-add of the differences gives a sum of two squares. The
// key of a point is its squared distance x 256 OR its index_key: the entry's index, or
// all ones for the places that fill the last block, which so never win. Coordinates
// differ by less than 2^12 and squared distances stay below 2^24 (colour_space.h).
constexpr int point_block = 32;
// Every x a point can have: the rgb metric's 0-63, with room.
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
