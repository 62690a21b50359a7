/*
 * Clamps each colour to 6 bits, then measures one pair either through coordinates or, for
 * ciede2000, by its own formula on the two Lab colours.
 */
#include "colour/metric_distance.h"

#include <algorithm>

#include "colour/colour_difference.h"
#include "colour/colour_space.h"

static PaletteColor clamped(PaletteColor c) {
    return {std::min<std::uint8_t>(c.red, 63), std::min<std::uint8_t>(c.green, 63), std::min<std::uint8_t>(c.blue, 63)};
}

MetricPoint metric_point(Metric metric, PaletteColor colour) {
    const PaletteColor c = clamped(colour);
    // For ciede2000 these are plain Lab coordinates; point_distance over them would not give its
    // distance.
    if (metric == metric_lab || metric == metric_ciede2000) {
        const LabColour lab = lab_colour(c);
        return {lab.l, lab.a, lab.b};
    }
    if (metric == metric_oklab) {
        const OklabColour oklab = oklab_colour(c);
        return {oklab.l, oklab.a, oklab.b};
    }
    // Whole numbers up to 63, so sums of squares, at most 11907, stay exact in double.
    return {static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue)};
}

double metric_distance(Metric metric, PaletteColor colour, PaletteColor entry) {
    if (metric == metric_ciede2000)
        return ciede2000_squared(lab_colour(clamped(colour)), lab_colour(clamped(entry)));
    return point_distance(metric_adds_absolutes(metric), metric_point(metric, entry), metric_point(metric, colour));
}
