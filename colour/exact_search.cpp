#include "colour/exact_search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

constexpr int large_per_axis = 4, small_per_axis = 8, groups_per_axis = 16;
constexpr int small_side_bits = 5, group_side_bits = 4;
static_assert(small_per_axis << small_side_bits == 256 && groups_per_axis << group_side_bits == 256);
constexpr int first_small_cell = large_per_axis * large_per_axis * large_per_axis;
static_assert(first_small_cell + small_per_axis * small_per_axis * small_per_axis == exact_cells);
static_assert(groups_per_axis * groups_per_axis * groups_per_axis == exact_groups);
// At most this many colours of a group are searched at once, and no fewer than this
// many by the entries that can be nearest to a point of their box.
constexpr int colours_at_once = 64, colours_to_box = 16;

void prepare_exact_search(ExactSearch* search, const Palette* palette, int shift, TieWinner ties) {
    std::copy(palette->colors, palette->colors + palette_entries, search->entries);
    search->shift = static_cast<std::int8_t>(shift);
    search->tie_flip = ties == TieWinner::highest_index ? 0xFF : 0;
    for (int e = 0; e < palette_entries; ++e) {
        const PaletteColor c = palette->colors[e];
        const std::int64_t length = c.red * c.red + c.green * c.green + c.blue * c.blue;
        search->terms[e][0] = static_cast<double>((length << (2 * shift + 8)) + (e ^ search->tie_flip));
        search->terms[e][1] = c.red;
        search->terms[e][2] = c.green;
        search->terms[e][3] = c.blue;
    }
    std::fill(search->cells, search->cells + exact_cells, CellList{0, 0});
    search->lists.clear();
    // Room for the lists a map commonly needs: no copies as they grow.
    search->lists.reserve(16384);
}

// A box of the colour space as its middle and its sides, both doubled so that the box may
// run between any two whole units.
struct Box {
    int middle[3], side[3];
};

// The squared distances, four times over, from an entry to the nearest and the farthest
// point of `box`.
struct Reaches {
    int nearest, farthest;
};

static Reaches reaches(PaletteColor c, const Box& box) {
    const int v[3] = {c.red, c.green, c.blue};
    int nearest = 0, farthest = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int off_middle = std::abs(2 * v[axis] - box.middle[axis]);
        const int near = std::max(off_middle - box.side[axis], 0);
        const int far = off_middle + box.side[axis];
        nearest += near * near;
        farthest += far * far;
    }
    return {nearest, farthest};
}

// The list of the cell of 64 units (small false) or 32 at (red, green, blue) in cells of
// that side, made if not yet made: from all 256 entries, or from the list of the cell of
// 64 it lies in, in order of their distance from that cell: an entry as far from it as the
// bound found so far can neither lower the bound nor be listed, and no later one either.
[[gnu::noinline]] static CellList list_cell(ExactSearch* search, bool small, int red, int green, int blue) {
    CellList* cell = small ? &search->cells[first_small_cell + (red * small_per_axis + green) * small_per_axis + blue]
                           : &search->cells[(red * large_per_axis + green) * large_per_axis + blue];
    if (cell->length > 0)
        return *cell;
    std::uint8_t from[palette_entries];
    std::uint16_t from_reach[palette_entries];
    int count = palette_entries;
    if (small) {
        const CellList large = list_cell(search, false, red >> 1, green >> 1, blue >> 1);
        count = large.length;
        for (int i = 0; i < count; ++i) {
            const ListedEntry e = search->lists[static_cast<std::size_t>(large.place + i)];
            from[i] = e.index;
            from_reach[i] = e.reach;
        }
    } else {
        for (int e = 0; e < palette_entries; ++e) {
            from[e] = static_cast<std::uint8_t>(e);
            from_reach[e] = 0;
        }
    }
    const int side_bits = small ? small_side_bits : small_side_bits + 1;
    const int side = 1 << side_bits;
    const Box box{{(2 * red + 1) << side_bits, (2 * green + 1) << side_bits, (2 * blue + 1) << side_bits}, {side, side, side}};
    int nearest[palette_entries];
    int seen = 0;
    int bound = INT_MAX;
    // from_reach in whole units, the bound four times over.
    for (; seen < count && 4 * from_reach[seen] <= bound; ++seen) {
        const Reaches r = reaches(search->entries[from[seen]], box);
        nearest[seen] = r.nearest / 4;
        bound = std::min(bound, r.farthest);
    }
    bound /= 4;  // a cell's corners are whole units: exact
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

// The index whose key `key` is.
static int index_of_key(const ExactSearch* search, double key) {
    return static_cast<int>((static_cast<std::int64_t>(key) & 0xFF) ^ search->tie_flip);
}

int exact_nearest(ExactSearch* search, ScaledColour colour) {
    const int shift = search->shift;
    const int cell_shift = shift + small_side_bits;
    const int red = colour.red >> cell_shift, green = colour.green >> cell_shift, blue = colour.blue >> cell_shift;
    CellList cell = search->cells[first_small_cell + (red * small_per_axis + green) * small_per_axis + blue];
    if (cell.length == 0)
        cell = list_cell(search, true, red, green, blue);
    const ListedEntry* list = search->lists.data() + cell.place;
    const double scale = static_cast<double>(std::int64_t{1} << (shift + 9));
    const double red_term = colour.red * scale, green_term = colour.green * scale, blue_term = colour.blue * scale;
    // An entry at least `reach` from the colour has a key of at least reach_scale x reach
    // less key_offset.
    const double reach_scale = static_cast<double>(std::int64_t{1} << (2 * shift + 8));
    const double key_offset = static_cast<double>((std::int64_t{colour.red} * colour.red + std::int64_t{colour.green} * colour.green +
                                                   std::int64_t{colour.blue} * colour.blue)
                                                  << 8);
    double best = HUGE_VAL;
    for (int i = 0; i < cell.length; ++i) {
        const ListedEntry e = list[i];
        // Every later entry is at least this far from the whole cell, the colour in it:
        // farther than the nearest so far.
        if (reach_scale * e.reach - key_offset > best)
            break;
        const double* terms = search->terms[e.index];
        best = std::min(best, terms[0] - (red_term * terms[1] + green_term * terms[2] + blue_term * terms[3]));
    }
    return index_of_key(search, best);
}

// The colours `group` names (row above column), which lie in the cell of 32 whose list is
// `cell`, up to colours_at_once of them: each entry of the list that can be nearest to one
// of them tried on every colour.
static void nearest_in_group(const ExactSearch* search, CellList cell, const ScaledColour rows[palette_entries],
                             const ScaledColour columns[palette_entries], const std::uint16_t* group, int count,
                             std::uint8_t* nearest) {
    const int shift = search->shift;
    const double scale = static_cast<double>(std::int64_t{1} << (shift + 9));
    double red[colours_at_once], green[colours_at_once], blue[colours_at_once], best[colours_at_once];
    int low[3] = {INT_MAX, INT_MAX, INT_MAX}, high[3] = {0, 0, 0};
    for (int q = 0; q < count; ++q) {
        const ScaledColour row = rows[group[q] >> 8], column = columns[group[q] & 0xFF];
        const int c[3] = {row.red + column.red, row.green + column.green, row.blue + column.blue};
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], c[axis]);
            high[axis] = std::max(high[axis], c[axis]);
        }
        red[q] = c[0] * scale;
        green[q] = c[1] * scale;
        blue[q] = c[2] * scale;
        best[q] = HUGE_VAL;
    }
    // Of the list, the entries that can be nearest to a point of the box of whole units
    // around the colours; a few colours are tried on the whole list sooner.
    const ListedEntry* list = search->lists.data() + cell.place;
    std::uint8_t candidates[palette_entries];
    int length = 0;
    if (count < colours_to_box) {
        for (int i = 0; i < cell.length; ++i)
            candidates[length++] = list[i].index;
    } else {
        Box box{};
        for (int axis = 0; axis < 3; ++axis) {
            const int from = low[axis] >> shift, to = (high[axis] + (1 << shift) - 1) >> shift;
            box.middle[axis] = from + to;
            box.side[axis] = to - from;
        }
        int nearest_reach[palette_entries];
        int bound = INT_MAX;
        for (int i = 0; i < cell.length; ++i) {
            const Reaches r = reaches(search->entries[list[i].index], box);
            nearest_reach[i] = r.nearest;
            bound = std::min(bound, r.farthest);
        }
        for (int i = 0; i < cell.length; ++i)
            if (nearest_reach[i] <= bound)
                candidates[length++] = list[i].index;
    }
    for (int i = 0; i < length; ++i) {
        const double* terms = search->terms[candidates[i]];
        const double key_base = terms[0], r = terms[1], g = terms[2], b = terms[3];
        for (int q = 0; q < count; ++q) {
            const double key = key_base - (red[q] * r + green[q] * g + blue[q] * b);
            best[q] = key < best[q] ? key : best[q];
        }
    }
    for (int q = 0; q < count; ++q)
        nearest[group[q]] = static_cast<std::uint8_t>(index_of_key(search, best[q]));
}

void exact_nearest_sums(ExactSearch* search, const ScaledColour rows[palette_entries],
                        const ScaledColour columns[palette_entries], std::uint8_t nearest[palette_entries][palette_entries]) {
    const int group_shift = search->shift + group_side_bits;
    const auto group_of = [group_shift](ScaledColour row, ScaledColour column) {
        return static_cast<std::size_t>(
            (((row.red + column.red) >> group_shift) * groups_per_axis + ((row.green + column.green) >> group_shift)) *
                groups_per_axis +
            ((row.blue + column.blue) >> group_shift));
    };
    // The colours in order of their groups: counted, each group's place found, and placed.
    std::vector<std::int32_t>& end = search->group_end;
    end.assign(exact_groups, 0);
    for (int r = 0; r < palette_entries; ++r)
        for (int c = 0; c < palette_entries; ++c)
            ++end[group_of(rows[r], columns[c])];
    int place = 0;
    for (std::int32_t& group : end) {
        const int count = group;
        group = place;
        place += count;
    }
    std::vector<std::uint16_t>& grouped = search->grouped;
    grouped.resize(palette_entries * palette_entries);
    for (int r = 0; r < palette_entries; ++r)
        for (int c = 0; c < palette_entries; ++c)
            grouped[static_cast<std::size_t>(end[group_of(rows[r], columns[c])]++)] = static_cast<std::uint16_t>(r << 8 | c);
    int begin = 0;
    for (int g = 0; g < exact_groups; ++g) {
        if (end[static_cast<std::size_t>(g)] == begin)
            continue;
        const int red = g / (groups_per_axis * groups_per_axis), green = g / groups_per_axis % groups_per_axis,
                  blue = g % groups_per_axis;
        const CellList cell = list_cell(search, true, red >> 1, green >> 1, blue >> 1);
        for (; begin < end[static_cast<std::size_t>(g)]; begin += colours_at_once)
            nearest_in_group(search, cell, rows, columns, grouped.data() + begin,
                             std::min(end[static_cast<std::size_t>(g)] - begin, colours_at_once), &nearest[0][0]);
        begin = end[static_cast<std::size_t>(g)];
    }
}
