// The search of the coordinates in blocks (search_layouts.h) that each kernel twin
// inlines, compiled for its own instructions. A block's least possible distance (by its
// box) bounds every distance in it from below, and for ciede2000 each point has bounds
// of its own too, from below and from above. Whatever the order, a point is ruled out
// only by a bound from below that is more than a distance found or than another point's
// bound from above, so the result is the smallest distance of all, and of equal ones the
// lowest index. The distances are those of the plain search, operation for operation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "colour/colour_difference.h"
#include "colour/search_layouts.h"

struct CoordinateBest {
    double distance;
    std::int32_t index;
};

[[gnu::always_inline]] inline void take_if_nearer(CoordinateBest* best, double distance, std::int32_t index) {
    if (distance < best->distance || (distance == best->distance && index < best->index))
        *best = {distance, index};
}

[[gnu::always_inline]] inline double coordinate_distance(const SearchCoordinates* s, int place, const double* colour) {
    if (s->ciede2000)
        return ciede2000_squared({colour[0], colour[1], colour[2]}, {s->first[place], s->second[place], s->third[place]});
    const double dx = s->first[place] - colour[0], dy = s->second[place] - colour[1], dz = s->third[place] - colour[2];
    return (dx * dx + dy * dy) + dz * dz;
}

[[gnu::always_inline]] inline Ciede2000Colour ciede2000_point(const SearchCoordinates* s, int place) {
    return {{s->first[place], s->second[place], s->third[place]}, s->chroma[place], s->unit_a[place], s->unit_b[place]};
}

// No squared distance in the block can be below this, by its box: its gaps are rounded
// as the differences they bound are, and rounding keeps order, so no margin is needed.
[[gnu::always_inline]] inline double block_least(const SearchCoordinates* s, int block, const double* colour) {
    double gaps[3];
    for (int axis = 0; axis < 3; ++axis)
        gaps[axis] = std::max(std::max(0.0, s->box_low[axis][block] - colour[axis]), colour[axis] - s->box_high[axis][block]);
    return (gaps[0] * gaps[0] + gaps[1] * gaps[1]) + gaps[2] * gaps[2];
}

// lab and oklab: the blocks in the order of their bounds, each while its bound is no
// more than the best.
[[gnu::always_inline]] inline int scan_squared_coordinates(const SearchCoordinates* s, const double* colour) {
    double least[coordinate_blocks];
    for (int block = 0; block < s->blocks; ++block)
        least[block] = block_least(s, block, colour);
    CoordinateBest best = {1e300, never_winning_index};
    for (;;) {
        int next = 0;
        for (int block = 1; block < s->blocks; ++block)
            if (least[block] < least[next])
                next = block;
        if (least[next] > best.distance)
            return best.index;
        // The block's distances first, in a loop the compiler vectorises.
        const int first = next * coordinate_block;
        double distances[coordinate_block];
        for (int k = 0; k < coordinate_block; ++k)
            distances[k] = coordinate_distance(s, first + k, colour);
        for (int k = 0; k < coordinate_block; ++k)
            take_if_nearer(&best, distances[k], s->index[first + k]);
        least[next] = 1e301;
    }
}

// ciede2000. The blocks are runs of L*, opened from the colour's own outwards, where the
// lightness term of the next block's gap bounds every block beyond it too. Each point
// of an opened block gets a quick bound (cheap, and enough to rule out most of them);
// those it leaves in wait for bounds from below and from above, which the one of the
// least quick bound gets together with three others (four are computed at the price of
// one). Of the next block and the waiting point of the least quick bound, the one of the
// lesser bound goes first. The least bound from above, `ceiling`, rules out every block
// and point whose bound from below is higher: what is left is decided by CIEDE2000
// itself, in the order of the bounds from below, and most often that is one point, the
// nearest, which then needs no CIEDE2000 at all.
// quick_bounds(colour, 1 / S_L floor, first, bounds) gives ciede2000_quick_bound of the
// colour and each point of the block from place `first`; full_bounds(colour, places, n,
// least, most) ciede2000_squared_bounds of the colour and n (1 to 4) points; least(values,
// n) the place of the least of n values, where those up to the next multiple of 4 are
// past them all.
template <typename QuickBounds, typename FullBounds, typename Least>
[[gnu::always_inline]] inline int scan_ciede2000(const SearchCoordinates* s, const double* colour, QuickBounds quick_bounds,
                                                 FullBounds full_bounds, Least least) {
    const Ciede2000Colour query = ciede2000_colour({colour[0], colour[1], colour[2]});
    const double l = colour[0];
    const double* lowest = s->box_low[0];
    const double* highest = s->box_high[0];
    int above = 0;
    while (above < s->blocks - 1 && highest[above] < l)
        ++above;
    int below = above - 1;
    // A side's bound: the lightness term of its next block's gap, or none left.
    const auto side_bound = [&](int block) {
        if (block < 0 || block >= s->blocks)
            return 1e301;
        return ciede2000_below(ciede2000_lightness_bound(l, std::clamp(l, lowest[block], highest[block])));
    };
    double below_bound = side_bound(below), above_bound = side_bound(above);
    double ceiling = 1e300;
    constexpr double past_all = 1e302;
    // The waiting points, with their quick bounds and room for four past them all.
    int waiting[palette_entries];
    double waiting_quick[palette_entries + 4];
    int waiting_count = 0;
    double least_waiting = past_all;
    // The points left in by their full bounds, with their bounds from below.
    int left[palette_entries];
    double left_least[palette_entries];
    int left_count = 0;
    for (;;) {
        const double side = std::min(below_bound, above_bound);
        if (side > ceiling && least_waiting > ceiling)
            break;
        if (least_waiting <= side) {
            // The least first, and with it the next three as they wait (choosing the
            // three least as well costs more than it saves).
            const int at = least(waiting_quick, waiting_count);
            std::swap(waiting[0], waiting[at]);
            std::swap(waiting_quick[0], waiting_quick[at]);
            const int taken = std::min(waiting_count, 4);
            double least_bounds[4], most[4];
            full_bounds(query, waiting, taken, least_bounds, most);
            for (int k = 0; k < taken; ++k)
                ceiling = std::min(ceiling, ciede2000_above(most[k]));
            for (int k = 0; k < taken; ++k) {
                const double bound = std::max(waiting_quick[k], ciede2000_below(least_bounds[k]));
                left[left_count] = waiting[k];
                left_least[left_count] = bound;
                left_count += bound <= ceiling;
            }
            // The rest still wait, but those past the new ceiling.
            int count = 0;
            least_waiting = past_all;
            for (int k = taken; k < waiting_count; ++k) {
                waiting[count] = waiting[k];
                waiting_quick[count] = waiting_quick[k];
                count += waiting_quick[k] <= ceiling;
            }
            waiting_count = count;
            for (int k = 0; k < count; ++k)
                least_waiting = std::min(least_waiting, waiting_quick[k]);
            for (int k = count; k < count + 4; ++k)
                waiting_quick[k] = past_all;
            continue;
        }
        int block;
        if (below_bound <= above_bound) {
            block = below--;
            below_bound = side_bound(below);
        } else {
            block = above++;
            above_bound = side_bound(above);
        }
        const int first = block * coordinate_block;
        double quick[coordinate_block];
        const double lightness_factor = ciede2000_lightness_factor((l + lowest[block]) / 2.0, (l + highest[block]) / 2.0);
        quick_bounds(query, lightness_factor, first, quick);
        for (int k = 0; k < coordinate_block; ++k) {
            const double bound = ciede2000_below(quick[k]);
            waiting[waiting_count] = first + k;
            waiting_quick[waiting_count] = bound;
            const bool in = bound <= ceiling && s->index[first + k] != never_winning_index;
            least_waiting = in ? std::min(least_waiting, bound) : least_waiting;
            waiting_count += in;
        }
        for (int k = waiting_count; k < waiting_count + 4; ++k)
            waiting_quick[k] = past_all;
    }
    // The points left in, by their bounds from below.
    int count = 0;
    for (int k = 0; k < left_count; ++k) {
        left[count] = left[k];
        left_least[count] = left_least[k];
        count += left_least[k] <= ceiling;
    }
    if (count == 1)
        return s->index[left[0]];
    for (int k = 1; k < count; ++k)
        for (int j = k; j > 0 && left_least[j] < left_least[j - 1]; --j) {
            std::swap(left[j], left[j - 1]);
            std::swap(left_least[j], left_least[j - 1]);
        }
    CoordinateBest best = {1e300, never_winning_index};
    for (int k = 0; k < count && left_least[k] <= best.distance; ++k)
        take_if_nearer(&best, coordinate_distance(s, left[k], colour), s->index[left[k]]);
    return best.index;
}

[[gnu::always_inline]] inline int scan_coordinates(const SearchCoordinates* s, const double* colour) {
    if (!s->ciede2000)
        return scan_squared_coordinates(s, colour);
    return scan_ciede2000(
        s, colour,
        [s](const Ciede2000Colour& query, double lightness_factor, int first, double* bounds) {
            for (int k = 0; k < coordinate_block; ++k)
                bounds[k] = ciede2000_quick_bound(query, ciede2000_point(s, first + k), lightness_factor);
        },
        [s](const Ciede2000Colour& query, const int* places, int count, double* least, double* most) {
            for (int k = 0; k < count; ++k) {
                const Ciede2000Bounds bounds = ciede2000_squared_bounds(query.lab, ciede2000_point(s, places[k]).lab,
                                                                        query.chroma, s->chroma[places[k]]);
                least[k] = bounds.least;
                most[k] = bounds.most;
            }
        },
        [](const double* values, int count) {
            int least = 0;
            for (int k = 1; k < count; ++k)
                if (values[k] < values[least])
                    least = k;
            return least;
        });
}
