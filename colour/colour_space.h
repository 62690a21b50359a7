// The colours of the palette as light: 6-bit DAC values taken to 8-bit sRGB values, the
// sRGB transfer function, and CIELAB coordinates for the lab metric.
#pragma once

#include <cstdint>

#include "mapdata/map_types.h"

// A 6-bit component in 8 bits, as the DAC shows it: (v << 2) | (v >> 4).
inline int eight_bit_component(std::uint8_t v) {
    return (v << 2) | (v >> 4);
}

// The sRGB transfer function, both ways, on values 0-1.
double srgb_decode(double encoded);
double srgb_encode(double linear);
// srgb_decode of a 6-bit level's 8-bit value / 255 (levels above 63 count as 63).
double linear_level(std::uint8_t v);

// Three integer coordinates of a colour for a squared-difference metric.
struct ColourPoint {
    std::int16_t x, y, z;
};

// L*, a*, b* of a colour of 6-bit components (each above 63 counts as 63) in tenths,
// rounded: its 8-bit sRGB values decoded, taken to CIE XYZ by the sRGB matrix, and to
// CIELAB with the D65 white point. L* lies in 0 to 1000, a* and b* in -1100 to 1000,
// so a squared distance stays below 2^24.
ColourPoint lab_point(PaletteColor colour);
