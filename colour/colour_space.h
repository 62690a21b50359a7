// The colours of the palette as light: 6-bit DAC values taken to 8-bit sRGB values, the
// sRGB transfer function, and CIELAB coordinates for the lab metric and the colour
// difference (colour_difference.h).
#pragma once

#include <cstdint>

#include "mapdata/map_types.h"

// A 6-bit component in 8 bits, as the DAC shows it: (v << 2) | (v >> 4).
inline int eight_bit_component(std::uint8_t v) {
    return (v << 2) | (v >> 4);
}
// A colour of 6-bit components (each above 63 counts as 63) in 8 bits.
PaletteColor eight_bit_colour(PaletteColor colour);

// The sRGB transfer function, both ways, on values 0-1.
double srgb_decode(double encoded);
double srgb_encode(double linear);
// srgb_decode of a 6-bit level's 8-bit value / 255 (levels above 63 count as 63).
double linear_level(std::uint8_t v);

// A colour in CIELAB, D65 white, in double precision: L* 0 to 100 for sRGB colours.
struct LabColour {
    double l, a, b;
};

// CIELAB of a colour of 8-bit sRGB components: the components decoded, taken to CIE XYZ
// by the sRGB matrix, and to CIELAB with the D65 white point.
LabColour lab_of_eight_bit(PaletteColor eight_bit);
// The same for 8-bit components with fractions (0 to 255), as an unrounded mix or fade
// gives them; for whole values the same as lab_of_eight_bit.
LabColour lab_of_unrounded(double red, double green, double blue);
// CIELAB of a colour of 6-bit DAC components (each above 63 counts as 63), as the DAC
// shows it: lab_of_eight_bit of its 8-bit values.
LabColour lab_colour(PaletteColor colour);

// A colour in Oklab: L 0 to 1 for sRGB colours, a and b about -0.3 to 0.3.
struct OklabColour {
    double l, a, b;
};

// Oklab of a colour of 8-bit sRGB components: the components decoded to linear light,
// taken to the cone responses by Ottosson's published matrix, their cube roots taken to
// Oklab by the second.
OklabColour oklab_of_eight_bit(PaletteColor eight_bit);
// The same for a colour of 6-bit DAC components (each above 63 counts as 63).
OklabColour oklab_colour(PaletteColor colour);

// The CIELAB coordinates (or with `oklab`, the Oklab ones) of `count` colours of 8-bit
// components into coordinates[k]: L, a, b as lab_of_eight_bit (oklab_of_eight_bit) gives
// them, bit for bit. `avx2` takes four colours at a time, on a machine with AVX2 only.
void coordinates_of_eight_bit_colours(bool oklab, const PaletteColor* colours, int count, bool avx2,
                                      double (*coordinates)[3]);

// Three integer coordinates of a colour for a squared-difference metric.
struct ColourPoint {
    std::int16_t x, y, z;
};

