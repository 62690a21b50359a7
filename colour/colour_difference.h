// How different two colours look: CIEDE2000, the CIE's colour difference of 2000, with
// the parametric weights kL = kC = kH = 1, on CIELAB colours (colour_space.h).
#pragma once

#include <algorithm>
#include <cmath>

#include "colour/colour_space.h"

// C*ab, the chroma of a CIELAB colour.
inline double chroma_ab(LabColour colour) {
    return std::sqrt(colour.a * colour.a + colour.b * colour.b);
}
// A bound made a hair smaller, so that its rounding, or the formula's, can never make it
// pass a distance it bounds.
inline double ciede2000_below(double bound) {
    return bound * (1.0 - 1e-9) - 1e-12;
}
// The same for a bound from above: a hair larger.
inline double ciede2000_above(double bound) {
    return bound * (1.0 + 1e-9) + 1e-12;
}

// ΔE00 squared: the sum under the formula's square root. Comparing these orders colours
// as ciede2000 does, without the root.
double ciede2000_squared(LabColour first, LabColour second);
// 1 / S_L at its least over each of `steps` equal steps of the mean lightness from 0 to
// 100: at the step's end farther from 50, where S_L is largest, made a hair smaller for
// its rounding (and for a mean on a step's edge that the index rounds into the next
// step).
struct Ciede2000LightnessFactors {
    static constexpr int steps = 1024;
    double floor[steps];
};
Ciede2000LightnessFactors make_ciede2000_lightness_factors();
// The same factor, made for a mean lightness outside 0 to 100.
double ciede2000_lightness_factor_outside(double mean_l);
// A factor no more than 1 / S_L of this mean lightness.
inline double ciede2000_lightness_factor_at(double mean_l) {
    static const Ciede2000LightnessFactors factors = make_ciede2000_lightness_factors();
    if (!(mean_l >= 0.0 && mean_l < 100.0))
        return ciede2000_lightness_factor_outside(mean_l);
    return factors.floor[static_cast<int>(mean_l * (Ciede2000LightnessFactors::steps / 100.0))];
}
// A lower bound of (ΔL / S_L)^2 of two lightnesses: no pair of colours of these
// lightnesses differs by less, squared (the other terms of the sum add up to no less than
// 0). As (ΔL / S_L)^2 itself grows, for L* in 0 to 100, as the lightnesses move apart, this
// bounds every lightness farther away on the same side as well.
inline double ciede2000_lightness_bound(double l, double other_l) {
    const double term = (other_l - l) * ciede2000_lightness_factor_at((l + other_l) / 2.0);
    return term * term;
}
// A factor no more than 1 / S_L of any mean lightness from low_mean to high_mean: 1 / S_L
// is largest at 50 and falls away on either side, so its least over a range is at an end.
inline double ciede2000_lightness_factor(double low_mean, double high_mean) {
    return std::min(ciede2000_lightness_factor_at(low_mean), ciede2000_lightness_factor_at(high_mean));
}
// Bounds of ciede2000_squared(first, second), given their C*ab, computed without the
// formula's arc tangents, sines, cosines and exponential: the lightness and chroma terms
// exactly, the hue term from ΔH'^2 = (Δa')^2 + (Δb')^2 - (ΔC')^2 over S_H, and the
// rotation term at its strongest for the pair's mean hue, adding or taking away as its
// sign (known from the signs of ΔC' and Δh') says.
struct Ciede2000Bounds {
    double least, most;
};
Ciede2000Bounds ciede2000_squared_bounds(LabColour first, LabColour second, double first_chroma, double second_chroma);
#if defined(__x86_64__)
// Such bounds for `first` and each of four colours, given as planes of L*, a*, b* and
// C*ab, into least[0] to least[3] and most[0] to most[3], four at once (a hair looser:
// the hue term's least and most only): on a machine with AVX2 only.
void ciede2000_squared_bounds_avx2(LabColour first, double first_chroma, const double* l, const double* a,
                                   const double* b, const double* chroma, double* least, double* most);
#endif
// A colour as the quick bound below reads it: its C*ab and the unit vector of its hue in
// a*b* (0, 0 for grey).
struct Ciede2000Colour {
    LabColour lab;
    double chroma, unit_a, unit_b;
};
Ciede2000Colour ciede2000_colour(LabColour lab);
// A lower bound of ciede2000_squared(first, second), for a second colour of a lightness
// whose 1 / S_L with first's is at least lightness_factor: looser than
// ciede2000_squared_bounds' least, but without a square root and with one division. It takes
// the chroma and hue terms from Δa*, Δb* and a bound of ΔC' by the two C*ab, over S_C and
// S_H at their largest, and the rotation term at its strongest for the direction of the
// two hues' unit vectors' sum.
double ciede2000_quick_bound(const Ciede2000Colour& first, const Ciede2000Colour& second, double lightness_factor);
#if defined(__x86_64__)
// Such bounds for `first` and each of four colours, given as planes of L*, a*, b*, C*ab
// and the hue's unit vector, into bounds[0] to bounds[3]: on a machine with AVX2 only.
void ciede2000_quick_bounds_avx2(const Ciede2000Colour& first, double lightness_factor, const double* l,
                                 const double* a, const double* b, const double* chroma, const double* unit_a,
                                 const double* unit_b, double* bounds);
#endif
// ΔE00, the same for either order of the two colours: 0 for equal colours, about 1 for a
// difference just seen, 100 from black to white.
double ciede2000(LabColour first, LabColour second);
