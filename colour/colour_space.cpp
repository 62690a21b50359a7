#include "colour/colour_space.h"

#include <algorithm>
#include <cmath>

double srgb_decode(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double srgb_encode(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// The sRGB primaries in CIE XYZ (IEC 61966-2-1), and the D65 white point.
constexpr double srgb_to_xyz[3][3] = {
    {0.4124, 0.3576, 0.1805},
    {0.2126, 0.7152, 0.0722},
    {0.0193, 0.1192, 0.9505},
};
constexpr double white_x = 0.95047, white_y = 1.0, white_z = 1.08883;

// CIELAB's companding: a cube root, and a straight line near black.
static double lab_f(double t) {
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

// The decoded value of each 6-bit level, computed at the first use.
static double linear_levels[64];
static bool linear_levels_filled;

double linear_level(std::uint8_t v) {
    if (!linear_levels_filled) {
        for (int level = 0; level < 64; ++level)
            linear_levels[level] = srgb_decode(eight_bit_component(static_cast<std::uint8_t>(level)) / 255.0);
        linear_levels_filled = true;
    }
    return linear_levels[std::min<int>(v, 63)];
}

static std::int16_t tenths(double value) {
    return static_cast<std::int16_t>(std::lround(10.0 * value));
}

ColourPoint lab_point(PaletteColor colour) {
    const double rgb[3] = {linear_level(colour.red), linear_level(colour.green), linear_level(colour.blue)};
    double xyz[3];
    for (int row = 0; row < 3; ++row)
        xyz[row] = srgb_to_xyz[row][0] * rgb[0] + srgb_to_xyz[row][1] * rgb[1] + srgb_to_xyz[row][2] * rgb[2];
    const double fx = lab_f(xyz[0] / white_x), fy = lab_f(xyz[1] / white_y), fz = lab_f(xyz[2] / white_z);
    return {tenths(116.0 * fy - 16.0), tenths(500.0 * (fx - fy)), tenths(200.0 * (fy - fz))};
}
