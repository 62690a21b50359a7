// The search of the sorted points (nearest_kernels.h) that each kernel twin inlines with
// its own way of finding the smallest key of one block. It starts at the block whose x
// range the colour's x falls in (or the nearest) and goes outwards until, on both
// sides, the gap in x alone, squared, exceeds the best key's distance: every key there
// is larger than the best one, so the result is the smallest key of all, whatever the
// order of the visits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "colour/nearest_kernels.h"

// The least key a block's point can have, from the gap between the colour's x and the
// block's x range.
[[gnu::always_inline]] inline std::uint64_t block_bound(const SearchPoints* points, int block, int x) {
    const int gap = std::max({0, points->lowest_x[block] - x, x - points->highest_x[block]});
    return static_cast<std::uint64_t>(gap * gap) << 8;
}

// `block_minimum(first_point)` gives the smallest key of the block that begins there.
// The visited blocks grow by one on each side that may still hold a smaller key, both
// sides in one step, so that which side comes next is no branch to mispredict.
template <typename BlockMinimum>
[[gnu::always_inline]] inline int scan_points(const SearchPoints* points, ColourPoint colour, BlockMinimum block_minimum) {
    const int start = points->start_block[std::clamp(colour.x - points->first_x, 0, point_x_span - 1)];
    std::uint64_t best = block_minimum(start * point_block);
    int lowest = start, highest = start;
    for (;;) {
        const bool below = lowest > 0 && block_bound(points, lowest - 1, colour.x) <= best;
        const bool above = highest < points->blocks - 1 && block_bound(points, highest + 1, colour.x) <= best;
        if (!below && !above)
            break;
        if (below)
            best = std::min<std::uint64_t>(best, block_minimum(--lowest * point_block));
        if (above)
            best = std::min<std::uint64_t>(best, block_minimum(++highest * point_block));
    }
    return static_cast<int>(best & 0xFF);
}
