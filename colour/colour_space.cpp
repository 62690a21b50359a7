#include "colour/colour_space.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

PaletteColor eight_bit_colour(PaletteColor colour) {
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


// Many colours at once: with AVX2, four colours a step, each lane by the operations of
// lab_of_eight_bit or oklab_of_eight_bit in their order, so the values are the same.
#if defined(__x86_64__)
[[gnu::target("avx2")]] static inline __m256d matrix_row_avx2(const double* row, __m256d r, __m256d g, __m256d b) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(row[0]), r), _mm256_mul_pd(_mm256_set1_pd(row[1]), g)),
                         _mm256_mul_pd(_mm256_set1_pd(row[2]), b));
}

// cube_root of four values in 2^-7 to 2.
[[gnu::target("avx2")]] static inline __m256d cube_root_avx2(__m256d t) {
    const __m256i slot = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(t), 52 - root_slot_bits),
                                          _mm256_set1_epi64x(std::int64_t{root_first_exponent} << root_slot_bits));
    const __m256i place = _mm256_slli_epi64(slot, 2);  // four doubles a slot
    const double* table = &root_slots_table[0].start;
    const auto gather = [&](int field) __attribute__((target("avx2"))) {
        return _mm256_mask_i64gather_pd(_mm256_setzero_pd(), table + field, place,
                                        _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
    };
    const __m256d start = gather(0), root0 = gather(1), slope = gather(2), curve = gather(3);
    const __m256d u = _mm256_sub_pd(t, start);
    const __m256d root = _mm256_add_pd(root0, _mm256_mul_pd(u, _mm256_add_pd(slope, _mm256_mul_pd(u, curve))));
    const __m256d cube = _mm256_mul_pd(_mm256_mul_pd(root, root), root);
    const __m256d two = _mm256_set1_pd(2.0);
    return _mm256_div_pd(_mm256_mul_pd(root, _mm256_add_pd(cube, _mm256_mul_pd(two, t))),
                         _mm256_add_pd(_mm256_mul_pd(two, cube), t));
}

// Whether every lane lies where cube_root_avx2 applies.
[[gnu::target("avx2")]] static inline bool roots_apply_avx2(__m256d t) {
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(t, _mm256_set1_pd(0x1p-7), _CMP_GE_OQ),
                                         _mm256_cmp_pd(t, _mm256_set1_pd(2.0), _CMP_LT_OQ));
    return _mm256_movemask_pd(inside) == 0xF;
}

[[gnu::target("avx2")]] static inline __m256d lab_f_avx2(__m256d t, bool* applies) {
    constexpr double delta = 6.0 / 29.0;
    const __m256d above = _mm256_cmp_pd(t, _mm256_set1_pd(delta * delta * delta), _CMP_GT_OQ);
    // Where the line applies, a value whose root is harmless.
    const __m256d rooted = _mm256_blendv_pd(_mm256_set1_pd(1.0), t, above);
    *applies = *applies && roots_apply_avx2(rooted);
    const __m256d line = _mm256_add_pd(_mm256_div_pd(t, _mm256_set1_pd(3.0 * delta * delta)), _mm256_set1_pd(4.0 / 29.0));
    return _mm256_blendv_pd(line, cube_root_avx2(rooted), above);
}

// The decoded levels of four colours' components.
[[gnu::target("avx2")]] static inline void linear_components_avx2(const PaletteColor* c, __m256d* rgb) {
    rgb[0] = _mm256_set_pd(linear_values[c[3].red], linear_values[c[2].red], linear_values[c[1].red], linear_values[c[0].red]);
    rgb[1] = _mm256_set_pd(linear_values[c[3].green], linear_values[c[2].green], linear_values[c[1].green],
                           linear_values[c[0].green]);
    rgb[2] = _mm256_set_pd(linear_values[c[3].blue], linear_values[c[2].blue], linear_values[c[1].blue],
                           linear_values[c[0].blue]);
}

[[gnu::target("avx2")]] static inline void store_coordinates_avx2(__m256d x, __m256d y, __m256d z, double (*out)[3]) {
    alignas(32) double lanes[3][4];
    _mm256_store_pd(lanes[0], x);
    _mm256_store_pd(lanes[1], y);
    _mm256_store_pd(lanes[2], z);
    for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 3; ++axis)
            out[k][axis] = lanes[axis][k];
}

// Four colours; false, with nothing written, where a root lies outside the table's range.
[[gnu::target("avx2")]] static bool lab_of_four_avx2(const PaletteColor* colours, double (*lab)[3]) {
    __m256d rgb[3];
    linear_components_avx2(colours, rgb);
    const __m256d x = matrix_row_avx2(srgb_to_xyz[0], rgb[0], rgb[1], rgb[2]);
    const __m256d y = matrix_row_avx2(srgb_to_xyz[1], rgb[0], rgb[1], rgb[2]);
    const __m256d z = matrix_row_avx2(srgb_to_xyz[2], rgb[0], rgb[1], rgb[2]);
    static_assert(white_y == 1.0);  // y / white_y is y
    bool applies = true;
    const __m256d fx = lab_f_avx2(_mm256_div_pd(x, _mm256_set1_pd(white_x)), &applies);
    const __m256d fy = lab_f_avx2(y, &applies);
    const __m256d fz = lab_f_avx2(_mm256_div_pd(z, _mm256_set1_pd(white_z)), &applies);
    if (!applies)
        return false;
    store_coordinates_avx2(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(116.0), fy), _mm256_set1_pd(16.0)),
                           _mm256_mul_pd(_mm256_set1_pd(500.0), _mm256_sub_pd(fx, fy)),
                           _mm256_mul_pd(_mm256_set1_pd(200.0), _mm256_sub_pd(fy, fz)), lab);
    return true;
}

[[gnu::target("avx2")]] static bool oklab_of_four_avx2(const PaletteColor* colours, double (*oklab)[3]) {
    __m256d rgb[3];
    linear_components_avx2(colours, rgb);
    __m256d roots[3];
    for (int row = 0; row < 3; ++row) {
        roots[row] = matrix_row_avx2(linear_to_cones[row], rgb[0], rgb[1], rgb[2]);
        if (!roots_apply_avx2(roots[row]))
            return false;
        roots[row] = cube_root_avx2(roots[row]);
    }
    store_coordinates_avx2(matrix_row_avx2(cones_to_oklab[0], roots[0], roots[1], roots[2]),
                           matrix_row_avx2(cones_to_oklab[1], roots[0], roots[1], roots[2]),
                           matrix_row_avx2(cones_to_oklab[2], roots[0], roots[1], roots[2]), oklab);
    return true;
}
#endif

void coordinates_of_eight_bit_colours(bool oklab, const PaletteColor* colours, int count, bool avx2,
                                      double (*coordinates)[3]) {
    int k = 0;
#if defined(__x86_64__)
    if (avx2) {
        linear_value(0);
        if (!root_slots_filled)
            fill_root_slots();
        for (; k + 4 <= count; k += 4) {
            if (oklab ? oklab_of_four_avx2(colours + k, coordinates + k) : lab_of_four_avx2(colours + k, coordinates + k))
                continue;
            for (int each = k; each < k + 4; ++each)
                coordinates_of_eight_bit_colours(oklab, colours + each, 1, false, coordinates + each);
        }
    }
#else
    (void)avx2;
#endif
    for (; k < count; ++k) {
        if (oklab) {
            const OklabColour c = oklab_of_eight_bit(colours[k]);
            coordinates[k][0] = c.l, coordinates[k][1] = c.a, coordinates[k][2] = c.b;
        } else {
            const LabColour c = lab_of_eight_bit(colours[k]);
            coordinates[k][0] = c.l, coordinates[k][1] = c.a, coordinates[k][2] = c.b;
        }
    }
}
