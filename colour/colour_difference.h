// How different two colours look: CIEDE2000, the CIE's colour difference of 2000, with
// the parametric weights kL = kC = kH = 1, on CIELAB colours (colour_space.h).
#pragma once

#include "colour/colour_space.h"

// ΔE00 squared: the sum under the formula's square root. Comparing these orders colours
// as ciede2000 does, without the root.
double ciede2000_squared(LabColour first, LabColour second);
// (ΔL / S_L)^2 of two lightnesses: no pair of colours of these lightnesses differs by
// less, squared (the other terms of the sum add up to no less than 0). For L* in 0 to
// 100 it grows as the lightnesses move apart, so a lightness nearer to `l` bounds every
// one farther away on the same side.
double ciede2000_lightness_bound(double l, double other_l);
// A lower bound of ciede2000_squared(first, second), given their C*ab, computed without
// the formula's arc tangents, sines, cosines and exponential: the lightness and chroma
// terms exactly, the hue term from ΔH'^2 = (Δa')^2 + (Δb')^2 - (ΔC')^2 over S_H at its
// largest, and the rotation term at its strongest for the pair's mean hue.
double ciede2000_squared_bound(LabColour first, LabColour second, double first_chroma, double second_chroma);
#if defined(__x86_64__)
// Such bounds for `first` and each of four colours, given as planes of L*, a*, b* and
// C*ab, into bounds[0] to bounds[3], four at once (a hair looser: the hue term's least
// only): on a machine with AVX2 only.
void ciede2000_squared_bounds_avx2(LabColour first, double first_chroma, const double* l, const double* a,
                                   const double* b, const double* chroma, double* bounds);
#endif
// ΔE00, the same for either order of the two colours: 0 for equal colours, about 1 for a
// difference just seen, 100 from black to white.
double ciede2000(LabColour first, LabColour second);
