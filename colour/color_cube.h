// The colour cube: for every colour of 6-bit components, the palette entry nearest to
// it, found for all 262,144 colours at once by a distance transform.
#pragma once

#include <cstdint>

#include "colour/nearest_search.h"
#include "mapdata/map_types.h"

constexpr int cube_side = 64;
constexpr int cube_cells = cube_side * cube_side * cube_side;

// Red major, blue minor.
inline int cube_cell(PaletteColor colour) {
    return (colour.red * cube_side + colour.green) * cube_side + colour.blue;
}

// The keys of one part of the cube while it is transformed (color_cube_transform.h).
constexpr int cube_chunk_width = 16;  // blue values a part
constexpr int cube_chunk_cells = cube_side * cube_side * cube_chunk_width;

// Fills `cube` (cube_cells bytes, cell by cell) with the nearest of the `count` entries
// of `palette` listed in `entries` (1 to 256 indexes, every component 0-63), with the
// instructions of `kernel` where they help; every kernel gives the same cube. `keys`
// (cube_chunk_cells) is the transform's working memory. Defined by the kernel twins
// (nearest_kernels.h).
void build_color_cube(const Palette* palette, const std::uint8_t* entries, int count, SearchPath kernel,
                      std::uint8_t* cube, std::uint16_t* keys);
