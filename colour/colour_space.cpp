#include "colour/colour_space.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The cube root of t in 2^-7 to 2, where CIELAB's companding and most of Oklab's cone
// responses take it: a first
// guess from the parabola through the roots at the start, middle and end of t's slot
// (its exponent and the top five bits of its mantissa), good to some 1e-6, then one of
// Halley's steps, which triples the correct digits: as exact as std::cbrt (every colour
// of 6-bit components gets the same coordinates), at a third of its cost.
constexpr int root_slot_bits = 5;
constexpr int root_first_exponent = 1023 - 7;  // the biased exponent of 2^-7
constexpr int root_slots = 8 << root_slot_bits;
// Per slot: where it starts, and the parabola's coefficients in t - start.
struct RootSlot {
    double start, root, slope, curve;
};
static RootSlot root_slots_table[root_slots];
static bool root_slots_filled;

static void fill_root_slots() {
    for (int slot = 0; slot < root_slots; ++slot) {
        const double start = std::ldexp(1.0 + (slot & ((1 << root_slot_bits) - 1)) / double{1 << root_slot_bits},
                                        (slot >> root_slot_bits) - 7);
        const double half = std::ldexp(0.5 / double{1 << root_slot_bits}, (slot >> root_slot_bits) - 7);
        const double at_start = std::cbrt(start), at_middle = std::cbrt(start + half), at_end = std::cbrt(start + 2 * half);
        // Through (0, at_start), (half, at_middle), (2 half, at_end).
        const double curve = (at_end - 2 * at_middle + at_start) / (2 * half * half);
        const double slope = (at_middle - at_start) / half - curve * half;
        root_slots_table[slot] = {start, at_start, slope, curve};
    }
    root_slots_filled = true;
}

static double cube_root(double t) {
    if (t < 0x1p-7 || t >= 2.0)
        return std::cbrt(t);
    if (!root_slots_filled)
        fill_root_slots();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &t, sizeof bits);
    const RootSlot& slot =
        root_slots_table[(bits >> (52 - root_slot_bits)) - (std::uint64_t{root_first_exponent} << root_slot_bits)];
    const double u = t - slot.start;
    const double root = slot.root + u * (slot.slope + u * slot.curve);
    const double cube = root * root * root;
    return root * (cube + 2.0 * t) / (2.0 * cube + t);
}

// CIELAB's companding: a cube root, and a straight line near black.
static double lab_f(double t) {
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? cube_root(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

// The decoded value of each 8-bit level, computed at the first use.
static double linear_values[256];
static bool linear_values_filled;

static double linear_value(std::uint8_t eight_bit) {
    if (!linear_values_filled) {
        for (int level = 0; level < 256; ++level)
            linear_values[level] = srgb_decode(level / 255.0);
        linear_values_filled = true;
    }
    return linear_values[eight_bit];
}

double linear_level(std::uint8_t v) {
    return linear_value(static_cast<std::uint8_t>(eight_bit_component(std::min<std::uint8_t>(v, 63))));
}

// CIELAB of a colour in linear light.
static LabColour lab_of_linear(const double rgb[3]) {
    double xyz[3];
    for (int row = 0; row < 3; ++row)
        xyz[row] = srgb_to_xyz[row][0] * rgb[0] + srgb_to_xyz[row][1] * rgb[1] + srgb_to_xyz[row][2] * rgb[2];
    const double fx = lab_f(xyz[0] / white_x), fy = lab_f(xyz[1] / white_y), fz = lab_f(xyz[2] / white_z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

LabColour lab_of_eight_bit(PaletteColor eight_bit) {
    const double rgb[3] = {linear_value(eight_bit.red), linear_value(eight_bit.green), linear_value(eight_bit.blue)};
    return lab_of_linear(rgb);
}

LabColour lab_of_unrounded(double red, double green, double blue) {
    const double rgb[3] = {srgb_decode(red / 255.0), srgb_decode(green / 255.0), srgb_decode(blue / 255.0)};
    return lab_of_linear(rgb);
}

// A colour of 6-bit components (each above 63 counts as 63) in 8 bits.
static PaletteColor eight_bit_colour(PaletteColor colour) {
    const auto eight_bit = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(eight_bit_component(std::min<std::uint8_t>(v, 63)));
    };
    return {eight_bit(colour.red), eight_bit(colour.green), eight_bit(colour.blue)};
}

LabColour lab_colour(PaletteColor colour) {
    return lab_of_eight_bit(eight_bit_colour(colour));
}

// Linear sRGB to the cone responses, and their cube roots to L, a and b (B. Ottosson, "A
// perceptual color space for image processing", 2020).
constexpr double linear_to_cones[3][3] = {
    {0.4122214708, 0.5363325363, 0.0514459929},
    {0.2119034982, 0.6806995451, 0.1073969566},
    {0.0883024619, 0.2817188376, 0.6299787005},
};
constexpr double cones_to_oklab[3][3] = {
    {0.2104542553, 0.7936177850, -0.0040720468},
    {1.9779984951, -2.4285922050, 0.4505937099},
    {0.0259040371, 0.7827717662, -0.8086757660},
};

OklabColour oklab_of_eight_bit(PaletteColor eight_bit) {
    const double rgb[3] = {linear_value(eight_bit.red), linear_value(eight_bit.green), linear_value(eight_bit.blue)};
    double roots[3];
    for (int row = 0; row < 3; ++row)
        roots[row] = cube_root(linear_to_cones[row][0] * rgb[0] + linear_to_cones[row][1] * rgb[1] +
                               linear_to_cones[row][2] * rgb[2]);
    double oklab[3];
    for (int row = 0; row < 3; ++row)
        oklab[row] = cones_to_oklab[row][0] * roots[0] + cones_to_oklab[row][1] * roots[1] + cones_to_oklab[row][2] * roots[2];
    return {oklab[0], oklab[1], oklab[2]};
}

OklabColour oklab_colour(PaletteColor colour) {
    return oklab_of_eight_bit(eight_bit_colour(colour));
}

