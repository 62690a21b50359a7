// The search of the coordinates in blocks (search_layouts.h) that each kernel twin
// inlines, compiled for its own instructions. A block's least possible distance (by its
// box) bounds every distance in it from below, and for ciede2000 each point has a bound
// of its own too; whatever is visited in whatever order, everything whose bound is no
// more than the best is, so the result is the smallest distance of all, and of equal
// ones the lowest index. The distances are those of the plain search, operation for
// operation.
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

// ciede2000, best first. The blocks are runs of L*: from the colour's own outwards on
// either side, where the lightness term of the next block's gap bounds every block
// beyond it too. Of the two sides and the points whose bounds are known, the one of the
// least bound goes next: a block opened gives its points' quick bounds (cheap, and
// enough to rule out most of them), the point of the least quick bound gets its full one,
// together with the three next such points (four are computed at the price of one), and a
// point of a full bound its distance. It ends when nothing left can be as near as the
// best, having computed CIEDE2000 for little more than the points whose bounds lie below
// the result.
// quick_bounds(colour, S_L ceiling, first, bounds) gives ciede2000_quick_bound of the
// colour and each point of the block from place `first`; full_bounds(colour, places, n,
// bounds) ciede2000_squared_bound of the colour and n (1 to 4) points; least(values, n)
// the place of the least of n values, n a multiple of coordinate_block.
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
    // The open blocks' places, from open_first to open_end: each point's quick bound until
    // its full one is known, then that, until its distance is; no more than 1e301, the
    // points that bounds rule out, or whose turn is over.
    constexpr double none = 1e301;
    double quick[palette_entries], full[palette_entries];
    int open_first = (below + 1) * coordinate_block, open_end = open_first;
    // The places of the least of each, found again when they go.
    int least_quick = -1, least_full = -1;
    const auto least_of = [&](const double* values) {
        return open_end == open_first ? -1 : open_first + least(values + open_first, open_end - open_first);
    };
    CoordinateBest best = {1e300, never_winning_index};
    for (;;) {
        const double quick_bound = least_quick < 0 ? none : quick[least_quick];
        const double full_bound = least_full < 0 ? none : full[least_full];
        const double block_bound = std::min(below_bound, above_bound);
        if (block_bound > best.distance && quick_bound > best.distance && full_bound > best.distance)
            return best.index;
        if (full_bound <= quick_bound && full_bound <= block_bound) {
            take_if_nearer(&best, coordinate_distance(s, least_full, colour), s->index[least_full]);
            full[least_full] = none;
            least_full = least_of(full);
            continue;
        }
        if (quick_bound <= block_bound) {
            // This point and the three next of quick bounds, the least first.
            int places[4] = {least_quick};
            double were[4] = {quick_bound};
            quick[least_quick] = none;
            int count = 1;
            for (; count < 4; ++count) {
                const int next = least_of(quick);
                if (!(quick[next] <= best.distance))
                    break;
                places[count] = next;
                were[count] = quick[next];
                quick[next] = none;
            }
            double bounds[4];
            full_bounds(query, places, count, bounds);
            for (int k = 0; k < count; ++k)
                full[places[k]] = std::max(were[k], ciede2000_below(bounds[k]));
            least_quick = least_of(quick);
            least_full = least_of(full);
            continue;
        }
        int block;
        if (below_bound <= above_bound) {
            block = below--;
            below_bound = side_bound(below);
            open_first -= coordinate_block;
        } else {
            block = above++;
            above_bound = side_bound(above);
            open_end += coordinate_block;
        }
        const int first = block * coordinate_block;
        quick_bounds(query, ciede2000_lightness_weight_ceiling(l, lowest[block], highest[block]), first, quick + first);
        for (int place = first; place < first + coordinate_block; ++place) {
            full[place] = none;
            const double bound = ciede2000_below(quick[place]);
            quick[place] = bound > best.distance || s->index[place] == never_winning_index ? none : bound;
            if (least_quick < 0 || quick[place] < quick[least_quick])
                least_quick = place;
        }
    }
}

[[gnu::always_inline]] inline int scan_coordinates(const SearchCoordinates* s, const double* colour) {
    if (!s->ciede2000)
        return scan_squared_coordinates(s, colour);
    return scan_ciede2000(
        s, colour,
        [s](const Ciede2000Colour& query, double lightness_ceiling, int first, double* bounds) {
            for (int k = 0; k < coordinate_block; ++k)
                bounds[k] = ciede2000_quick_bound(query, ciede2000_point(s, first + k), lightness_ceiling);
        },
        [s](const Ciede2000Colour& query, const int* places, int count, double* bounds) {
            for (int k = 0; k < count; ++k)
                bounds[k] = ciede2000_squared_bound(query.lab, ciede2000_point(s, places[k]).lab, query.chroma,
                                                    s->chroma[places[k]]);
        },
        [](const double* values, int count) {
            int least = 0;
            for (int k = 1; k < count; ++k)
                if (values[k] < values[least])
                    least = k;
            return least;
        });
}
