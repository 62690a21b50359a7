// The colour cube: for every colour of 6-bit components, the palette entry nearest to
// it, found for all 262,144 colours at once by a distance transform.
#pragma once

#include <cstdint>

#include "display/display.h"

constexpr int cube_side = 64;
constexpr int cube_cells = cube_side * cube_side * cube_side;

// Red major, blue minor.
inline int cube_cell(PaletteColor colour) {
    return (colour.red * cube_side + colour.green) * cube_side + colour.blue;
}

// The nearest entry of every colour, once build_color_cube has run.
extern std::uint8_t cube_nearest[cube_cells];

// Fills cube_nearest for the first `count` entries of `palette` (1 to 256, every
// component 0-63), with the AVX2 instructions when `with_avx2` and the plain ones else;
// both give the same cube.
void build_color_cube(const Palette* palette, int count, bool with_avx2);
