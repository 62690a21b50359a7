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
// indexes are kept: a fresh process pays for every page it touches.
#include "colour/color_cube.h"

#include "colour/color_cube_transform.h"

alignas(64) std::uint8_t color_cube[cube_cells];
alignas(64) std::uint16_t color_cube_chunk[cube_chunk_cells];
