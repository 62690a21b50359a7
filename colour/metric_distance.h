// The value each metric compares, for one pair of colours of 6-bit components (each
// above 63 counts as 63), or of 8-bit components under rules that take 8 bits: what the
// nearest-colour search finds the smallest of, the lowest index winning among equals,
// computed operation for operation as the search computes it. For code that weighs
// single pairs rather than searching a palette (the suggestion search), and for checking
// the search.
#pragma once

#include <cstddef>

#include "colour/blend_rules.h"
#include "colour/colour_space.h"
#include "mapdata/map_types.h"

// A colour as a metric of points sees it: three coordinates whose absolute differences
// (l1) or squared differences (rgb, lab, oklab) add up to the metric's distance, in
// that order. ciede2000 has no such points.
struct MetricPoint {
    double x, y, z;
};
MetricPoint metric_point(const NearestRules* rules, PaletteColor colour);
// CIELAB of a colour at the rules' precision, as lab and ciede2000 see it.
LabColour lab_at_precision(const NearestRules* rules, PaletteColor colour);
// Whether the metric adds absolute differences (l1) rather than squares.
inline bool metric_adds_absolutes(Metric metric) {
    return metric == metric_l1;
}

inline double point_distance(bool absolutes, const MetricPoint& a, const MetricPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return absolutes ? (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) + (dz < 0 ? -dz : dz) : (dx * dx + dy * dy) + dz * dz;
}

// The distance from `colour` to the palette entry `entry`: l1, the sum of absolute
// differences; rgb, of squared differences; lab and oklab, the squared Euclidean
// distance of their coordinates; ciede2000, ciede2000_squared(colour, entry).
double metric_distance(const NearestRules* rules, PaletteColor colour, PaletteColor entry);

// For weighing many pairs by ciede2000 where most cannot win: lower bounds of
// ciede2000_squared (colour_difference.h) made a hair smaller by ciede2000_below. A pair
// whose bound is above a distance is farther by ciede2000_squared too, never as near.
double ciede2000_bound_below(LabColour first, LabColour second);
// The bounds between `colour` and each of `count` points (count a multiple of 4), given
// as planes of L*, a*, b* and C*ab: four at a time where the machine has AVX2.
void ciede2000_bounds_below(LabColour colour, const double* l, const double* a, const double* b, const double* chroma,
                            std::size_t count, double* bounds);
