#include "colour/metric_distance.h"

#include <algorithm>

#include "colour/colour_space.h"

MetricPoint metric_point(Metric metric, PaletteColor colour) {
    const PaletteColor c = {std::min<std::uint8_t>(colour.red, 63), std::min<std::uint8_t>(colour.green, 63),
                            std::min<std::uint8_t>(colour.blue, 63)};
    if (metric == metric_lab) {
        const ColourPoint p = lab_point(c);
        return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
    }
    return {static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue)};
}

double metric_distance(Metric metric, PaletteColor a, PaletteColor b) {
    return point_distance(metric_adds_absolutes(metric), metric_point(metric, a), metric_point(metric, b));
}
