#include "colour/metric_distance.h"

#include <algorithm>

#include "colour/colour_difference.h"
#include "colour/colour_space.h"

static PaletteColor clamped(PaletteColor c) {
    return {std::min<std::uint8_t>(c.red, 63), std::min<std::uint8_t>(c.green, 63), std::min<std::uint8_t>(c.blue, 63)};
}

static LabColour lab_of(const NearestRules* rules, PaletteColor colour) {
    return rules->eight_bit ? lab_of_eight_bit(colour) : lab_colour(clamped(colour));
}

MetricPoint metric_point(const NearestRules* rules, PaletteColor colour) {
    const Metric metric = rules->metric;
    if (metric == metric_lab || metric == metric_ciede2000) {
        const LabColour lab = lab_of(rules, colour);
        return {lab.l, lab.a, lab.b};
    }
    if (metric == metric_oklab) {
        const OklabColour oklab = rules->eight_bit ? oklab_of_eight_bit(colour) : oklab_colour(clamped(colour));
        return {oklab.l, oklab.a, oklab.b};
    }
    const PaletteColor c = rules->eight_bit ? colour : clamped(colour);
    return {static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue)};
}

double metric_distance(const NearestRules* rules, PaletteColor colour, PaletteColor entry) {
    if (rules->metric == metric_ciede2000)
        return ciede2000_squared(lab_of(rules, colour), lab_of(rules, entry));
    return point_distance(metric_adds_absolutes(rules->metric), metric_point(rules, entry), metric_point(rules, colour));
}
