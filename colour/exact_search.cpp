#include "colour/exact_search.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Cells of size k are 64 >> k units a side, 4 << k of them along each axis.
constexpr int largest_side_bits = 6;
constexpr int first_cell_of_size[exact_cell_sizes] = {0, 4 * 4 * 4, 4 * 4 * 4 + 8 * 8 * 8};
constexpr int smallest = exact_cell_sizes - 1;
constexpr int smallest_side_bits = largest_side_bits - smallest;
static_assert(first_cell_of_size[smallest] + (4 << smallest) * (4 << smallest) * (4 << smallest) == exact_cells);

void prepare_exact_search(ExactSearch* search, const Palette* palette, int shift, TieWinner ties) {
    std::copy(palette->colors, palette->colors + palette_entries, search->entries);
    search->shift = static_cast<std::int8_t>(shift);
    search->tie_flip = ties == TieWinner::highest_index ? 0xFF : 0;
    for (int e = 0; e < palette_entries; ++e) {
        const PaletteColor c = palette->colors[e];
        const std::int64_t length = c.red * c.red + c.green * c.green + c.blue * c.blue;
        search->terms[e][0] = (length << (2 * shift + 8)) + (e ^ search->tie_flip);
        search->terms[e][1] = c.red;
        search->terms[e][2] = c.green;
        search->terms[e][3] = c.blue;
    }
    std::fill(search->cells, search->cells + exact_cells, CellList{0, 0});
    search->lists.clear();
}

// The squared distances from an entry to the nearest and the farthest point of a cube,
// from the distances of its components to the cube's middle and half its side.
struct Reaches {
    int nearest, farthest;
};

static Reaches reaches(PaletteColor c, const int middle[3], int half_side) {
    int nearest = 0, farthest = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int v = axis == 0 ? c.red : axis == 1 ? c.green : c.blue;
        const int off_middle = std::abs(v - middle[axis]);
        const int near = std::max(off_middle - half_side, 0);
        const int far = off_middle + half_side;
        nearest += near * near;
        farthest += far * far;
    }
    return {nearest, farthest};
}

// The list of cell (red, green, blue) of size `size`, made if not yet made: from all 256
// entries for the largest cells, else from the list of the cell it lies in, in order of
// the entries' distance from that cell: an entry as far from it as the bound found so far
// can neither lower the bound nor be listed, and no later one either.
[[gnu::noinline]] static CellList list_cell(ExactSearch* search, int size, int red, int green, int blue) {
    const int per_axis = 4 << size;
    CellList* cell = &search->cells[first_cell_of_size[size] + (red * per_axis + green) * per_axis + blue];
    if (cell->length > 0)
        return *cell;
    std::uint8_t from[palette_entries];
    std::uint16_t from_reach[palette_entries];
    int count = palette_entries;
    if (size == 0) {
        for (int e = 0; e < palette_entries; ++e) {
            from[e] = static_cast<std::uint8_t>(e);
            from_reach[e] = 0;
        }
    } else {
        const CellList outer = list_cell(search, size - 1, red >> 1, green >> 1, blue >> 1);
        count = outer.length;
        for (int i = 0; i < count; ++i) {
            const ListedEntry e = search->lists[static_cast<std::size_t>(outer.place + i)];
            from[i] = e.index;
            from_reach[i] = e.reach;
        }
    }
    const int side_bits = largest_side_bits - size;
    const int half_side = 1 << (side_bits - 1);
    const int middle[3] = {(red << side_bits) + half_side, (green << side_bits) + half_side, (blue << side_bits) + half_side};
    int nearest[palette_entries];
    int seen = 0;
    int bound = INT_MAX;
    for (; seen < count && from_reach[seen] <= bound; ++seen) {
        const Reaches r = reaches(search->entries[from[seen]], middle, half_side);
        nearest[seen] = r.nearest;
        bound = std::min(bound, r.farthest);
    }
    // Nearest to the cell first, by insertion: the entries come nearly in that order.
    ListedEntry listed[palette_entries];
    int length = 0;
    for (int i = 0; i < seen; ++i)
        if (nearest[i] <= bound) {
            const ListedEntry entry{static_cast<std::uint16_t>(std::min(nearest[i], 0xFFFF)), from[i]};
            int at = length++;
            for (; at > 0 && listed[at - 1].reach > entry.reach; --at)
                listed[at] = listed[at - 1];
            listed[at] = entry;
        }
    std::vector<ListedEntry>& lists = search->lists;
    *cell = {static_cast<std::int32_t>(lists.size()), static_cast<std::int16_t>(length)};
    lists.insert(lists.end(), listed, listed + length);
    return *cell;
}

int exact_nearest(ExactSearch* search, ScaledColour colour) {
    const int shift = search->shift;
    const int cell_shift = shift + smallest_side_bits;
    const int red = colour.red >> cell_shift, green = colour.green >> cell_shift, blue = colour.blue >> cell_shift;
    constexpr int per_axis = 4 << smallest;
    CellList cell = search->cells[first_cell_of_size[smallest] + (red * per_axis + green) * per_axis + blue];
    if (cell.length == 0)
        cell = list_cell(search, smallest, red, green, blue);
    const ListedEntry* list = search->lists.data() + cell.place;
    // The keys as the entries' terms give them; key / 256 is the squared distance less
    // |colour|^2, in units of 2^-2shift.
    const std::int64_t red_term = std::int64_t{colour.red} << (shift + 9);
    const std::int64_t green_term = std::int64_t{colour.green} << (shift + 9);
    const std::int64_t blue_term = std::int64_t{colour.blue} << (shift + 9);
    const std::int64_t length = std::int64_t{colour.red} * colour.red + std::int64_t{colour.green} * colour.green +
                                std::int64_t{colour.blue} * colour.blue;
    const std::int64_t key_offset = length << 8;
    const int reach_shift = 2 * shift + 8;
    std::int64_t best = INT64_MAX;
    for (int i = 0; i < cell.length; ++i) {
        const ListedEntry e = list[i];
        // Every later entry is at least this far from the whole cell, the colour in it:
        // farther than the nearest so far.
        if ((std::int64_t{e.reach} << reach_shift) - key_offset > best)
            break;
        const std::int64_t* terms = search->terms[e.index];
        best = std::min(best, terms[0] - (red_term * terms[1] + green_term * terms[2] + blue_term * terms[3]));
    }
    return static_cast<int>((best & 0xFF) ^ search->tie_flip);
}

