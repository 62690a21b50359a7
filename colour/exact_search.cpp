#include "colour/exact_search.h"

#include <algorithm>
#include <climits>

constexpr int small_per_axis = 256 / exact_small_cell_side;
constexpr int large_per_axis = 256 / exact_large_cell_side;
constexpr int small_per_large = exact_large_cell_side / exact_small_cell_side;
constexpr int small_side_bits = 3;
static_assert(1 << small_side_bits == exact_small_cell_side);

void prepare_exact_search(ExactSearch* search, const Palette* palette, int shift, TieWinner ties) {
    std::copy(palette->colors, palette->colors + palette_entries, search->entries);
    search->shift = static_cast<std::int8_t>(shift);
    search->ties = ties;
    std::fill(search->large_listed, search->large_listed + exact_large_cells, false);
    search->lists.clear();
}

// The squared distances from component v to the nearest and the farthest point of the
// interval [low, low + side].
static int nearest_reach(int v, int low, int side) {
    const int beyond = std::max({low - v, v - (low + side), 0});
    return beyond * beyond;
}

static int farthest_reach(int v, int low, int side) {
    const int beyond = std::max(v - low, low + side - v);
    return beyond * beyond;
}

// The entries of `from` that may be nearest to some point of the cube of `side` whose
// lowest corner is `corner`, into `to`; returns their count. Every point of the cube lies
// within `bound` of the entry whose farthest point of the cube is nearest, so an entry
// farther than that from the whole cube is never the nearest.
static int list_for_cube(const ExactSearch* search, const std::uint8_t* from, int count, const int corner[3], int side,
                         std::uint8_t* to) {
    int nearest[palette_entries];
    int bound = INT_MAX;
    for (int i = 0; i < count; ++i) {
        const PaletteColor e = search->entries[from[i]];
        nearest[i] = nearest_reach(e.red, corner[0], side) + nearest_reach(e.green, corner[1], side) +
                     nearest_reach(e.blue, corner[2], side);
        bound = std::min(bound, farthest_reach(e.red, corner[0], side) + farthest_reach(e.green, corner[1], side) +
                                    farthest_reach(e.blue, corner[2], side));
    }
    int listed = 0;
    for (int i = 0; i < count; ++i)
        if (nearest[i] <= bound)
            to[listed++] = from[i];
    return listed;
}

// Lists the large cell and, from its list, every small cell in it: the small cells of a
// large one share its entries, whose reach along each axis is computed once for the
// small cells' four places on that axis.
static void list_large_cell(ExactSearch* search, int red, int green, int blue) {
    std::uint8_t all[palette_entries];
    for (int e = 0; e < palette_entries; ++e)
        all[e] = static_cast<std::uint8_t>(e);
    const int corner[3] = {red * exact_large_cell_side, green * exact_large_cell_side, blue * exact_large_cell_side};
    std::uint8_t large[palette_entries];
    const int count = list_for_cube(search, all, palette_entries, corner, exact_large_cell_side, large);

    // [axis][place][i]: entry large[i]'s reach along the axis of the small cells there.
    static int nearest[3][small_per_large][palette_entries];
    static int farthest[3][small_per_large][palette_entries];
    for (int i = 0; i < count; ++i) {
        const PaletteColor e = search->entries[large[i]];
        const int components[3] = {e.red, e.green, e.blue};
        for (int axis = 0; axis < 3; ++axis)
            for (int place = 0; place < small_per_large; ++place) {
                const int low = corner[axis] + place * exact_small_cell_side;
                nearest[axis][place][i] = nearest_reach(components[axis], low, exact_small_cell_side);
                farthest[axis][place][i] = farthest_reach(components[axis], low, exact_small_cell_side);
            }
    }
    std::vector<std::uint8_t>& lists = search->lists;
    std::size_t end = lists.size();
    lists.resize(end + static_cast<std::size_t>(small_per_large * small_per_large * small_per_large * count));
    for (int r = 0; r < small_per_large; ++r)
        for (int g = 0; g < small_per_large; ++g)
            for (int b = 0; b < small_per_large; ++b) {
                int bound = INT_MAX;
                for (int i = 0; i < count; ++i)
                    bound = std::min(bound, farthest[0][r][i] + farthest[1][g][i] + farthest[2][b][i]);
                const std::size_t place = end;
                for (int i = 0; i < count; ++i) {
                    lists[end] = large[i];
                    end += nearest[0][r][i] + nearest[1][g][i] + nearest[2][b][i] <= bound ? 1 : 0;
                }
                const int cell = ((red * small_per_large + r) * small_per_axis + green * small_per_large + g) * small_per_axis +
                                 blue * small_per_large + b;
                search->small_place[cell] = static_cast<std::int32_t>(place);
                search->small_length[cell] = static_cast<std::int16_t>(end - place);
            }
    lists.resize(end);
    search->large_listed[(red * large_per_axis + green) * large_per_axis + blue] = true;
}

int exact_nearest(ExactSearch* search, ScaledColour colour) {
    const int cell_shift = search->shift + small_side_bits;
    const int red = colour.red >> cell_shift, green = colour.green >> cell_shift, blue = colour.blue >> cell_shift;
    if (!search->large_listed[((red / small_per_large) * large_per_axis + green / small_per_large) * large_per_axis +
                              blue / small_per_large])
        list_large_cell(search, red / small_per_large, green / small_per_large, blue / small_per_large);
    const int cell = (red * small_per_axis + green) * small_per_axis + blue;
    const std::uint8_t* list = search->lists.data() + search->small_place[cell];
    const int length = search->small_length[cell];
    // The key of an entry: its squared distance (in units of 2^-2shift, below 2^42) above
    // 8 bits that make the winning index of equals the smallest key.
    const std::uint64_t tie_flip = search->ties == TieWinner::highest_index ? 0xFF : 0;
    std::uint64_t best = UINT64_MAX;
    for (int i = 0; i < length; ++i) {
        const PaletteColor e = search->entries[list[i]];
        const std::int64_t dr = colour.red - (std::int64_t{e.red} << search->shift);
        const std::int64_t dg = colour.green - (std::int64_t{e.green} << search->shift);
        const std::int64_t db = colour.blue - (std::int64_t{e.blue} << search->shift);
        const auto distance = static_cast<std::uint64_t>(dr * dr + dg * dg + db * db);
        best = std::min(best, distance << 8 | (list[i] ^ tie_flip));
    }
    return static_cast<int>((best & 0xFF) ^ tie_flip);
}
