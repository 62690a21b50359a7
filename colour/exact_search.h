// An exact nearest-colour search for the engines' own rules: which of the 256 entries of a
// palette in 8 bits a component lies nearest, by squared distance, to a colour whose
// components are fractions q / 2^shift (the unrounded mix or fade an engine searches
// for), of equal distances the lowest or the highest index. The distances are compared in
// integers, so the result is the one the engine's own arithmetic gives.
//
// The colour space is cut into cells, and each cell lists the entries that can be nearest
// to some point of it: every point of the cell lies within B of the entry whose farthest
// point of the cell is nearest (B that distance), so an entry farther than B from the
// whole cell is never the nearest. A search then looks at a handful of entries, not 256.
// A large cell is listed when first searched, and the small cells in it from its list.
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/map_types.h"

enum class TieWinner : std::int8_t { lowest_index, highest_index };

// A colour with components red / 2^shift, green / 2^shift, blue / 2^shift, each 0 to 255.
struct ScaledColour {
    std::int32_t red, green, blue;
};

constexpr int exact_small_cell_side = 8;    // in 8-bit units
constexpr int exact_large_cell_side = 32;
constexpr int exact_small_cells = (256 / exact_small_cell_side) * (256 / exact_small_cell_side) * (256 / exact_small_cell_side);
constexpr int exact_large_cells = (256 / exact_large_cell_side) * (256 / exact_large_cell_side) * (256 / exact_large_cell_side);

struct ExactSearch {
    PaletteColor entries[palette_entries];
    std::int8_t shift;
    TieWinner ties;
    // Each small cell's list of entries as a place in `lists` and a length, there once
    // the large cell it lies in is listed.
    bool large_listed[exact_large_cells];
    std::int32_t small_place[exact_small_cells];
    std::int16_t small_length[exact_small_cells];
    std::vector<std::uint8_t> lists;
};

// Prepares a search among all 256 entries of `palette` (8 bits a component) for colours
// of components q / 2^shift, shift 0 to 12.
void prepare_exact_search(ExactSearch* search, const Palette* palette, int shift, TieWinner ties);
// The entry nearest to `colour`.
int exact_nearest(ExactSearch* search, ScaledColour colour);
