// An exact nearest-colour search for the engines' own rules: which of the 256 entries of a
// palette in 8 bits a component lies nearest, by squared distance, to a colour whose
// components are fractions q / 2^shift (the unrounded mix or fade an engine searches
// for), of equal distances the lowest or the highest index. The distances are compared in
// integers, so the result is the one the engine's own arithmetic gives.
//
// The colour space is cut into cells, and each cell lists the entries that can be nearest
// to some point of it: every point of the cell lies within B of the entry whose farthest
// point of the cell is nearest (B that distance), so an entry farther than B from the
// whole cell is never the nearest. A list runs from the entry nearest to the cell to the
// farthest, and a search stops at the first entry farther from the whole cell than the
// nearest one found, as no later one can come nearer. The cells come in three sizes, each
// cell cut into eight of the next; a list is made when first needed, a cell of 64 units
// from all 256 entries, a smaller one from the list of the cell it lies in.
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/map_types.h"

enum class TieWinner : std::int8_t { lowest_index, highest_index };

// A colour with components red / 2^shift, green / 2^shift, blue / 2^shift, each 0 to 255.
struct ScaledColour {
    std::int32_t red, green, blue;
};

constexpr int exact_cell_sizes = 3;
// The cells of every size, the largest (64 units a side, 4 x 4 x 4 of them) first.
constexpr int exact_cells = 4 * 4 * 4 + 8 * 8 * 8 + 16 * 16 * 16;

// An entry of a cell's list: its index and its squared distance from the whole cell in
// 8-bit units (at most 65,535: a smaller figure still bounds it from below).
struct ListedEntry {
    std::uint16_t reach;
    std::uint8_t index;
};

// A cell's list: `length` entries from `place` on; length 0 until it is made.
struct CellList {
    std::int32_t place;
    std::int16_t length;
};

struct ExactSearch {
    PaletteColor entries[palette_entries];
    std::int8_t shift;
    // The bits that make the winning index of equals the smallest: 0, or 0xFF when the
    // highest index wins.
    std::int32_t tie_flip;
    // An entry's key for a colour c (components q / 2^shift) is terms[0] - 2^(shift + 9) x
    // (c.red x terms[1] + c.green x terms[2] + c.blue x terms[3]): its squared distance
    // from c less |c|^2, in units of 2^-(2 shift + 8), above 8 bits that order equals
    // by the tie rule; below 2^51 in size for a shift up to 12.
    std::int64_t terms[palette_entries][4];
    CellList cells[exact_cells];
    std::vector<ListedEntry> lists;
};

// Prepares a search among all 256 entries of `palette` (8 bits a component) for colours
// of components q / 2^shift, shift 0 to 12.
void prepare_exact_search(ExactSearch* search, const Palette* palette, int shift, TieWinner ties);
// The entry nearest to `colour`.
int exact_nearest(ExactSearch* search, ScaledColour colour);
