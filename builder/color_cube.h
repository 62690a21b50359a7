// The colour cube: for every colour of 6-bit components, the palette entry nearest to
// it, found for all 262,144 colours at once by a distance transform.
#pragma once

#include <cstdint>

#include "builder/build_scratch.h"
#include "display/display.h"

// Red major, blue minor.
inline int cube_cell(PaletteColor colour) {
    return (colour.red * cube_side + colour.green) * cube_side + colour.blue;
}

// Fills build_scratch.cube.nearest, cell by cell the nearest of the first `count`
// entries of `palette` (1 to 256, every component 0-63), with the AVX2 instructions when
// `with_avx2` and the plain ones else; both give the same cube.
void build_color_cube(const Palette* palette, int count, bool with_avx2);
