#include "colour/metric_distance.h"

#include <algorithm>

#include "colour/colour_difference.h"
#include "colour/colour_space.h"
#include "colour/nearest_kernels.h"

static PaletteColor clamped(PaletteColor c) {
    return {std::min<std::uint8_t>(c.red, 63), std::min<std::uint8_t>(c.green, 63), std::min<std::uint8_t>(c.blue, 63)};
}

LabColour lab_at_precision(const NearestRules* rules, PaletteColor colour) {
    return rules->eight_bit ? lab_of_eight_bit(colour) : lab_colour(clamped(colour));
}

MetricPoint metric_point(const NearestRules* rules, PaletteColor colour) {
    const Metric metric = rules->metric;
    if (metric == metric_lab || metric == metric_ciede2000) {
        const LabColour lab = lab_at_precision(rules, colour);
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
        return ciede2000_squared(lab_at_precision(rules, colour), lab_at_precision(rules, entry));
    return point_distance(metric_adds_absolutes(rules->metric), metric_point(rules, entry), metric_point(rules, colour));
}

double ciede2000_bound_below(LabColour first, LabColour second) {
    return ciede2000_below(ciede2000_squared_bounds(first, second, chroma_ab(first), chroma_ab(second)).least);
}

void ciede2000_bounds_below(LabColour colour, const double* l, const double* a, const double* b, const double* chroma,
                            std::size_t count, double* bounds) {
    const double colour_chroma = chroma_ab(colour);
#if defined(__x86_64__)
    if (kernel_runs(search_avx2)) {
        for (std::size_t k = 0; k < count; k += 4) {
            double most[4];
            ciede2000_squared_bounds_avx2(colour, colour_chroma, l + k, a + k, b + k, chroma + k, bounds + k, most);
            for (std::size_t lane = k; lane < k + 4; ++lane)
                bounds[lane] = ciede2000_below(bounds[lane]);
        }
        return;
    }
#endif
    for (std::size_t k = 0; k < count; ++k)
        bounds[k] = ciede2000_below(ciede2000_squared_bounds(colour, {l[k], a[k], b[k]}, colour_chroma, chroma[k]).least);
}
