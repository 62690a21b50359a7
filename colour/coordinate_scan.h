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

// Bounds are made a hair smaller for ciede2000, so that their rounding, or the formula's,
// can never make them pass a distance they bound.
[[gnu::always_inline]] inline double ciede2000_below(double bound) {
    return bound * (1.0 - 1e-9) - 1e-12;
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
// least bound goes next: a block opened gives its points' bounds (far tighter than its
// box's), a point taken gets its distance. It ends when nothing left can be as near as
// the best, having computed CIEDE2000 for little more than the points whose bounds lie
// below the result. bound_points(colour, its C*ab, first, bounds) gives
// ciede2000_squared_bound of the colour and each point of the block from place `first`.
template <typename BoundPoints>
[[gnu::always_inline]] inline int scan_ciede2000(const SearchCoordinates* s, const double* colour, BoundPoints bound_points) {
    const LabColour lab = {colour[0], colour[1], colour[2]};
    const double chroma = std::sqrt(colour[1] * colour[1] + colour[2] * colour[2]);
    const double* lowest = s->box_low[0];
    const double* highest = s->box_high[0];
    int above = 0;
    while (above < s->blocks - 1 && highest[above] < lab.l)
        ++above;
    int below = above - 1;
    // A side's bound: the lightness term of its next block's gap, or none left.
    const auto side_bound = [&](int block) {
        if (block < 0 || block >= s->blocks)
            return 1e301;
        return ciede2000_below(ciede2000_lightness_bound(lab.l, std::clamp(lab.l, lowest[block], highest[block])));
    };
    double below_bound = side_bound(below), above_bound = side_bound(above);
    double pending_bound[palette_entries];
    int pending_place[palette_entries];
    int pending = 0;
    CoordinateBest best = {1e300, never_winning_index};
    for (;;) {
        int point = -1;
        double point_bound = 1e301;
        for (int k = 0; k < pending; ++k)
            if (pending_bound[k] < point_bound) {
                point = k;
                point_bound = pending_bound[k];
            }
        const double block_bound = std::min(below_bound, above_bound);
        if (block_bound > best.distance && point_bound > best.distance)
            return best.index;
        if (point_bound <= block_bound) {
            const int place = pending_place[point];
            take_if_nearer(&best, coordinate_distance(s, place, colour), s->index[place]);
            pending_bound[point] = pending_bound[--pending];
            pending_place[point] = pending_place[pending];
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
        double bounds[coordinate_block];
        bound_points(lab, chroma, block * coordinate_block, bounds);
        for (int place = block * coordinate_block; place < (block + 1) * coordinate_block; ++place) {
            if (s->index[place] == never_winning_index)
                continue;
            const double bound = ciede2000_below(bounds[place - block * coordinate_block]);
            if (!(bound > best.distance)) {
                pending_bound[pending] = bound;
                pending_place[pending++] = place;
            }
        }
    }
}

[[gnu::always_inline]] inline int scan_coordinates(const SearchCoordinates* s, const double* colour) {
    if (!s->ciede2000)
        return scan_squared_coordinates(s, colour);
    return scan_ciede2000(s, colour, [s](LabColour lab, double chroma, int first, double* bounds) {
        for (int k = 0; k < coordinate_block; ++k)
            bounds[k] = ciede2000_squared_bound(lab, {s->first[first + k], s->second[first + k], s->third[first + k]},
                                                chroma, s->chroma[first + k]);
    });
}
