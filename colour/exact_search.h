// An exact nearest-colour search for the engines' own rules: which of the 256 entries of a
// palette in 8 bits a component lies nearest, by squared distance, to a colour whose
// components are fractions q / 2^shift (the unrounded mix or fade an engine searches
// for), of equal distances the lowest or the highest index. The distances are compared
// exactly, so the result is the one the engine's own arithmetic gives.
//
// The colour space is cut into cells, and each cell lists the entries that can be nearest
// to some point of it: every point of the cell lies within B of the entry whose farthest
// point of the cell is nearest (B that distance), so an entry farther than B from the
// whole cell is never the nearest. A list runs from the entry nearest to the cell to the
// farthest, and a search stops at the first entry farther from the whole cell than the
// nearest one found, as no later one can come nearer. Cells of 64 units a side list their
// entries from all 256, the cells of 32 in them from their lists; a list is made when
// first needed.
//
// A distance is compared as a key: for an entry E and a colour X (in units of 2^-shift),
// |X - 2^shift E|^2 less |X|^2, which is the same for every entry, is
// 2^2shift |E|^2 - 2^(shift + 1) X.E; times 256, with the 8 bits below that make the
// winning index of equals the smallest key. Its terms are integers below 2^51 for a shift
// up to 12, so floating point holds them exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/map_types.h"

enum class TieWinner : std::int8_t { lowest_index, highest_index };

// A colour with components red / 2^shift, green / 2^shift, blue / 2^shift, each 0 to 255.
struct ScaledColour {
    std::int32_t red, green, blue;
};

// The cells: 4 x 4 x 4 of 64 units a side, then 8 x 8 x 8 of 32.
constexpr int exact_cells = 4 * 4 * 4 + 8 * 8 * 8;
// The groups of exact_nearest_sums: 16 x 16 x 16 of 16 units a side.
constexpr int exact_groups = 16 * 16 * 16;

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
    // The bits of a key below its distance: the index, or 255 less it when the highest
    // index wins.
    std::int32_t tie_flip;
    // An entry's key for colour X is terms[0] - 2^(shift + 9) (X.red terms[1] +
    // X.green terms[2] + X.blue terms[3]).
    double terms[palette_entries][4];
    CellList cells[exact_cells];
    std::vector<ListedEntry> lists;
    // Scratch of exact_nearest_sums: where each group's colours end in `grouped`, and the
    // colours (row above column) group by group.
    std::vector<std::int32_t> group_end;
    std::vector<std::uint16_t> grouped;
};

// Prepares a search among all 256 entries of `palette` (8 bits a component) for colours
// of components q / 2^shift, shift 0 to 12.
void prepare_exact_search(ExactSearch* search, const Palette* palette, int shift, TieWinner ties);
// The entry nearest to `colour`.
int exact_nearest(ExactSearch* search, ScaledColour colour);
// nearest[r][c]: the entry nearest to rows[r] + columns[c], for every r and c. The colours
// are searched group by group (those in one cube of 16 units), many at a time: the
// entries of the cell's list that can be nearest to a point of the group's box (or all of
// them, for a few colours), each tried on all of them.
void exact_nearest_sums(ExactSearch* search, const ScaledColour rows[palette_entries],
                        const ScaledColour columns[palette_entries], std::uint8_t nearest[palette_entries][palette_entries]);
