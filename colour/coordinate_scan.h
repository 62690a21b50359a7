// The search of the sorted coordinates (search_layouts.h) that each kernel twin inlines,
// compiled for its own instructions. It starts at the block whose range of the sort
// axis holds the colour's coordinate (or the nearest) and goes outwards while a block's
// least possible distance is no more than the best found: the gap in the sort axis
// alone, squared (for ciede2000, the lightness term of that gap), bounds every distance
// in the block from below, so the result is the smallest distance of all, and of equal
// ones the lowest index, whatever the order of the visits. The distances are those of
// the plain search, operation for operation.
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

// Bounds are made a hair smaller for ciede2000, so that their rounding can never make
// them pass a distance they bound.
constexpr double ciede2000_bound_margin = 1.0 - 1e-9;

// No distance in the block can be below this, by the gap in the sort axis alone: it
// grows block by block away from the colour's.
[[gnu::always_inline]] inline double block_least_by_axis(const SearchCoordinates* s, int block, const double* colour) {
    const double x = colour[s->axis];
    const double lowest = s->lowest[block], highest = s->highest[block];
    if (s->ciede2000)
        return ciede2000_lightness_bound(x, std::clamp(x, lowest, highest)) * ciede2000_bound_margin;
    const double gap = std::max({0.0, lowest - x, x - highest});
    return gap * gap;
}

// No distance in the block can be below this, by its box.
[[gnu::always_inline]] inline double block_least(const SearchCoordinates* s, int block, const double* colour,
                                                 double colour_chroma) {
    double gaps[3];
    for (int axis = 0; axis < 3; ++axis)
        gaps[axis] = std::max({0.0, s->box_low[axis][block] - colour[axis], colour[axis] - s->box_high[axis][block]});
    if (s->ciede2000) {
        const double nearest_l = std::clamp(colour[0], s->box_low[0][block], s->box_high[0][block]);
        return ciede2000_bound(ciede2000_lightness_bound(colour[0], nearest_l), gaps[1], gaps[2],
                               colour_chroma + s->chroma_high[block]) *
               ciede2000_bound_margin;
    }
    return (gaps[0] * gaps[0] + gaps[1] * gaps[1]) + gaps[2] * gaps[2];
}

[[gnu::always_inline]] inline int scan_coordinates(const SearchCoordinates* s, const double* colour) {
    const double x = colour[s->axis];
    int start = 0;
    while (start < s->blocks - 1 && s->highest[start] < x)
        ++start;
    const double chroma = s->ciede2000 ? std::sqrt(colour[1] * colour[1] + colour[2] * colour[2]) : 0.0;
    CoordinateBest best = {1e300, never_winning_index};
    const auto visit = [&](int block) {
        if (s->ciede2000 && block_least(s, block, colour, chroma) > best.distance)
            return;
        const int first = block * coordinate_block;
        if (!s->ciede2000) {
            // The block's distances first, in a loop the compiler vectorises.
            double distances[coordinate_block];
            for (int k = 0; k < coordinate_block; ++k)
                distances[k] = coordinate_distance(s, first + k, colour);
            for (int k = 0; k < coordinate_block; ++k)
                take_if_nearer(&best, distances[k], s->index[first + k]);
            return;
        }
        // CIEDE2000 only where its bound lets a point be as near as the best.
        for (int place = first; place < first + coordinate_block; ++place) {
            const double bound =
                ciede2000_squared_bound({colour[0], colour[1], colour[2]}, {s->first[place], s->second[place], s->third[place]}) *
                ciede2000_bound_margin;
            if (!(bound > best.distance))
                take_if_nearer(&best, coordinate_distance(s, place, colour), s->index[place]);
        }
    };
    visit(start);
    // Outwards, the nearer side first, so that the best is found early and bounds the
    // rest; each side ends where its next block's gap alone exceeds the best.
    int lowest = start - 1, highest = start + 1;
    double below = lowest >= 0 ? block_least_by_axis(s, lowest, colour) : 1e300;
    double above = highest < s->blocks ? block_least_by_axis(s, highest, colour) : 1e300;
    while (!(below > best.distance) || !(above > best.distance)) {
        if (below <= above) {
            visit(lowest--);
            below = lowest >= 0 ? block_least_by_axis(s, lowest, colour) : 1e300;
        } else {
            visit(highest++);
            above = highest < s->blocks ? block_least_by_axis(s, highest, colour) : 1e300;
        }
    }
    return best.index;
}
