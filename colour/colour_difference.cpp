// CIEDE2000 as the CIE defines it (CIE 142-2001), with angles in radians: a* stretched
// near the grey axis by G, lightness, chroma and hue differences each weighed by how
// the eye's tolerance grows with lightness, chroma and hue, and the rotation term that
// bends the ellipses of the blue region.
#include "colour/colour_difference.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <numbers>

constexpr double pi = std::numbers::pi;
constexpr double degrees = pi / 180.0;
constexpr double twenty_five_to_the_seventh = 6103515625.0;  // 25^7
// The phases of T's terms: cos and sin of 30, 6 and 63 degrees.
constexpr double cos_30 = 0.86602540378443864676, sin_30 = 0.5;
constexpr double cos_6 = 0.99452189536827333692, sin_6 = 0.10452846326765347140;
constexpr double cos_63 = 0.45399049973954679156, sin_63 = 0.89100652418836786236;

static double seventh_power(double x) {
    const double square = x * x;
    return square * square * square * x;
}

// sqrt(c^7 / (c^7 + 25^7)): 0 for grey, towards 1 for vivid colours.
static double chroma_weight(double chroma) {
    const double power = seventh_power(chroma);
    return std::sqrt(power / (power + twenty_five_to_the_seventh));
}

// 1 + G: how much the formula stretches a* at this mean C*ab.
static double stretch_of(double mean_chroma_ab) {
    return 1.0 + 0.5 * (1.0 - chroma_weight(mean_chroma_ab));
}

// The hue angle of (a, b) in 0 to 2 pi; 0 for grey.
static double hue_angle(double a, double b) {
    if (a == 0.0 && b == 0.0)
        return 0.0;
    const double angle = std::atan2(b, a);
    return angle < 0.0 ? angle + 2.0 * pi : angle;
}

// T of a mean hue of this cosine and sine: its four cosines of multiples of the hue
// from these alone.
static double hue_factor(double cos_h, double sin_h) {
    const double cos_2h = 2.0 * cos_h * cos_h - 1.0, sin_2h = 2.0 * sin_h * cos_h;
    const double cos_3h = cos_h * (4.0 * cos_h * cos_h - 3.0), sin_3h = sin_h * (4.0 * cos_h * cos_h - 1.0);
    const double cos_4h = 2.0 * cos_2h * cos_2h - 1.0, sin_4h = 2.0 * sin_2h * cos_2h;
    return 1.0 - 0.17 * (cos_h * cos_30 + sin_h * sin_30) + 0.24 * cos_2h + 0.32 * (cos_3h * cos_6 - sin_3h * sin_6) -
           0.20 * (cos_4h * cos_63 + sin_4h * sin_63);
}

static double lightness_weight(double mean_l) {
    const double l_from_middle = (mean_l - 50.0) * (mean_l - 50.0);
    return 1.0 + 0.015 * l_from_middle / std::sqrt(20.0 + l_from_middle);
}

double ciede2000_squared(LabColour first, LabColour second) {
    const double stretch = stretch_of((chroma_ab(first) + chroma_ab(second)) / 2.0);
    const double a1 = stretch * first.a, a2 = stretch * second.a;
    const double c1 = std::sqrt(a1 * a1 + first.b * first.b), c2 = std::sqrt(a2 * a2 + second.b * second.b);
    const double h1 = hue_angle(a1, first.b), h2 = hue_angle(a2, second.b);

    const double delta_l = second.l - first.l;
    const double delta_c = c2 - c1;
    // Hue difference and mean hue: the shorter way round the circle; a grey colour has
    // no hue, and then the other's counts alone.
    const bool grey = c1 * c2 == 0.0;
    double delta_h = h2 - h1;
    double mean_h = h1 + h2;
    if (grey) {
        delta_h = 0.0;
    } else {
        if (delta_h > pi)
            delta_h -= 2.0 * pi;
        else if (delta_h < -pi)
            delta_h += 2.0 * pi;
        if (std::fabs(h1 - h2) > pi)
            mean_h += mean_h < 2.0 * pi ? 2.0 * pi : -2.0 * pi;
        mean_h /= 2.0;
    }
    const double delta_big_h = 2.0 * std::sqrt(c1 * c2) * std::sin(delta_h / 2.0);

    const double mean_l = (first.l + second.l) / 2.0;
    const double mean_c = (c1 + c2) / 2.0;
    const double t = hue_factor(std::cos(mean_h), std::sin(mean_h));
    const double from_blue = (mean_h - 275.0 * degrees) / (25.0 * degrees);
    const double rotation_angle = 30.0 * degrees * std::exp(-from_blue * from_blue);
    const double weight_l = lightness_weight(mean_l);
    const double weight_c = 1.0 + 0.045 * mean_c;
    const double weight_h = 1.0 + 0.015 * mean_c * t;
    const double rotation = -std::sin(2.0 * rotation_angle) * 2.0 * chroma_weight(mean_c);

    const double l_term = delta_l / weight_l, c_term = delta_c / weight_c, h_term = delta_big_h / weight_h;
    return l_term * l_term + c_term * c_term + h_term * h_term + rotation * c_term * h_term;
}

Ciede2000LightnessFactors make_ciede2000_lightness_factors() {
    Ciede2000LightnessFactors factors;
    for (int step = 0; step < Ciede2000LightnessFactors::steps; ++step) {
        constexpr double width = 100.0 / Ciede2000LightnessFactors::steps;
        const double low = step * width, high = (step + 1) * width;
        const double farther = std::fabs(low - 50.0) > std::fabs(high - 50.0) ? low : high;
        factors.floor[step] = (1.0 - 1e-9) / lightness_weight(farther);
    }
    return factors;
}

double ciede2000_lightness_factor_outside(double mean_l) {
    return (1.0 - 1e-9) / lightness_weight(mean_l);
}

// T, the hue weight's factor, lies between these for every mean hue (0.36206 and 1.57247,
// found by sampling: the margins are far above its rounding).
constexpr double least_hue_factor = 0.362, greatest_hue_factor = 1.5725;

// How much of R_C the rotation term can be at most, by the cosine of the angle between
// the mean hue and 275 degrees, where the term is strongest: for cosines up to the top
// of each of rotation_steps equal steps from -1 to 1, sin(2 x 30 degrees x e^-(angle /
// 25 degrees)^2) at the least angle of the step.
constexpr int rotation_steps = 512;
static double rotation_ceiling[rotation_steps];
static bool rotation_ceiling_filled;

static void fill_rotation_ceiling() {
    for (int step = 0; step < rotation_steps; ++step) {
        const double top = std::min(1.0, -1.0 + 2.0 * (step + 1) / rotation_steps);
        const double angle = std::acos(top) / (25.0 * degrees);
        rotation_ceiling[step] = std::sin(60.0 * degrees * std::exp(-angle * angle)) * (1.0 + 1e-9);
    }
    rotation_ceiling_filled = true;
}

// The cosine is exact to far better than the margin.
constexpr double rotation_cosine_margin = 1e-9;
// sin 60 degrees, the most there can be, and the direction of 275 degrees.
constexpr double strongest_rotation = 0.86602540378443865 * (1.0 + 1e-9);
constexpr double cos_275 = 0.08715574274765817, sin_275 = -0.99619469809174553;

static double rotation_ceiling_at(double cosine) {
    if (!rotation_ceiling_filled)
        fill_rotation_ceiling();
    const int step = static_cast<int>((cosine + 1.0 + rotation_cosine_margin) * (rotation_steps / 2.0));
    return rotation_ceiling[std::clamp(step, 0, rotation_steps - 1)];
}

// Whether the rotation term R_T (ΔC' / S_C) (ΔH' / S_H) adds (+1), takes away (-1) or
// may do either (0). R_T is never positive; ΔH' has the sign of Δh', and so of the cross
// product a1' b2 - b1 a2' of the two hues while they are less than half a turn apart:
// where the product is within its rounding of 0 (hues nearly equal or opposite) the
// formula's angles might tell otherwise, and the sign is left unknown.
static int rotation_sign(double delta_c, double cross, double cross_scale) {
    if (delta_c == 0.0 || !(std::fabs(cross) > 1e-9 * cross_scale))
        return 0;
    return (delta_c > 0.0) == (cross > 0.0) ? -1 : 1;
}

Ciede2000Bounds ciede2000_squared_bounds(LabColour first, LabColour second, double first_chroma, double second_chroma) {
    // G, C', the lightness and chroma terms as ciede2000_squared computes them.
    const double stretch = stretch_of((first_chroma + second_chroma) / 2.0);
    const double a1 = stretch * first.a, a2 = stretch * second.a;
    const double c1 = std::sqrt(a1 * a1 + first.b * first.b), c2 = std::sqrt(a2 * a2 + second.b * second.b);
    const double l_term = (second.l - first.l) / lightness_weight((first.l + second.l) / 2.0);
    const double mean_c = (c1 + c2) / 2.0;
    const double c_term = (c2 - c1) / (1.0 + 0.045 * mean_c);
    const double known = l_term * l_term + c_term * c_term;
    // A grey colour has no hue term.
    if (c1 * c2 == 0.0)
        return {known, known};
    // ΔH'^2 = 4 C1' C2' sin^2(Δh' / 2) = (Δa')^2 + (Δb')^2 - (ΔC')^2, without the angles;
    // the difference loses at most `slack` to rounding.
    const double da = a2 - a1, db = second.b - first.b, dc = c2 - c1;
    const double hue_squared = (da * da + db * db) - dc * dc;
    const double slack = 1e-12 * (da * da + db * db + dc * dc);
    const double big_h_low = std::sqrt(std::max(0.0, hue_squared - slack));
    const double big_h_high = std::sqrt(std::max(0.0, hue_squared + slack)) * (1.0 + 1e-12);
    // The mean hue is the direction of the sum of the two hues' unit vectors (C1' C2'
    // times it here): T from its cosine and sine as ciede2000_squared takes T from the
    // angle's, and the rotation's ceiling by its angle from 275 degrees. Nearly opposite
    // hues leave it unknown, and then T and the rotation at their extremes.
    const double mean_a = a1 * c2 + a2 * c1, mean_b = first.b * c2 + second.b * c1;
    const double length_squared = mean_a * mean_a + mean_b * mean_b;
    double t_low = least_hue_factor, t_high = greatest_hue_factor, ceiling = strongest_rotation;
    if (length_squared > 1e-12 * (c1 * c2) * (c1 * c2)) {
        const double length = std::sqrt(length_squared);
        const double cos_h = mean_a / length, sin_h = mean_b / length;
        const double t = hue_factor(cos_h, sin_h);
        // The direction is exact to some 1e-10 radians here, and T changes by less than
        // 2.5 times that.
        t_low = t - 1e-9;
        t_high = t + 1e-9;
        ceiling = rotation_ceiling_at(cos_h * cos_275 + sin_h * sin_275);
    }
    const double h_low = big_h_low / (1.0 + 0.015 * mean_c * t_high);
    const double h_high = big_h_high / (1.0 + 0.015 * mean_c * t_low);
    // l^2 + c^2 + h^2 + R_T c h with |R_T| <= 2 R_C' ceiling and |h| in [h_low, h_high].
    const double pull = 2.0 * chroma_weight(mean_c) * ceiling * std::fabs(c_term);
    const int sign = rotation_sign(dc, a1 * second.b - first.b * a2, std::fabs(a1 * second.b) + std::fabs(first.b * a2));
    // Taking away, h^2 - pull |h| is least at |h| = pull / 2, or the nearest end.
    const double h = std::clamp(pull / 2.0, h_low, h_high);
    const double least = sign > 0 ? known + h_low * h_low : known + h * h - pull * h;
    const double most = sign < 0 ? known + h_high * h_high : known + h_high * h_high + pull * h_high;
    return {least, most};
}

Ciede2000Colour ciede2000_colour(LabColour lab) {
    const double chroma = chroma_ab(lab);
    if (chroma == 0.0)
        return {lab, 0.0, 0.0, 0.0};
    return {lab, chroma, lab.a / chroma, lab.b / chroma};
}

// The quick bound. With R_T = -2 R_C sin(2 Δθ), |c h| <= (c^2 + h^2) / 2 gives
//   ΔE00^2 >= l^2 + (1 - R_C sin(2 Δθ)) (c^2 + h^2),
// and with S_C and S_H at most S and s, their values for the largest mean C' (S_H's with T
// at its greatest, so s < S), and ΔH'^2 = D^2 - ΔC'^2 where D^2 = (Δa')^2 + (Δb')^2 =
// G^2 Δa^2 + Δb^2 (G the factor that stretches a*),
//   c^2 + h^2 >= D^2 / s^2 - ΔC'^2 (1 / s^2 - 1 / S^2)
//             >= min(D^2, g^2) / S^2 + max(D^2 - g^2, 0) / s^2
// for any g >= |ΔC'|: C*ab <= C' <= C*ab + (G - 1) |a*| gives one, and the largest mean
// C'. G and R_C depend on the mean C*ab, found here in steps of 2.5: in a step G lies
// between its values at the step's ends, and R_C is at most its value for the largest C'
// that G allows.
// Δθ depends on the mean hue h', which lies within 11.54 degrees of the direction of the
// two unit hue vectors' sum (G moves no hue by more, and hues less than 156 degrees apart
// keep their shorter arc): an angle of that direction from 275 degrees of at least one
// of quick_angles bounds sin(2 Δθ) by its strength, nearly opposite hues by sin 60
// degrees. Every other step only adds or multiplies numbers of one sign, so its rounding
// is some units of the last place, far within the margin of ciede2000_below.
constexpr int quick_chroma_steps = 25;  // steps of 2.5 in the mean C*ab; the last is 60 and above
constexpr double quick_chroma_step = 2.5;
static double quick_g_least_squared[quick_chroma_steps], quick_g_excess[quick_chroma_steps];
static double quick_chroma_weight[quick_chroma_steps];
constexpr int quick_angle_count = 7;
constexpr double quick_angles[quick_angle_count] = {90, 80, 72, 62, 52, 42, 32};  // degrees, farthest first
static double quick_angle_cos_squared[quick_angle_count], quick_strength[quick_angle_count];
// Below this, |sum of unit vectors|^2, the hues are more than 154.8 degrees apart.
constexpr double quick_opposite = 0.19;
static bool quick_tables_filled;

static void fill_quick_tables() {
    for (int step = 0; step < quick_chroma_steps; ++step) {
        const bool last = step == quick_chroma_steps - 1;
        const double low = step * quick_chroma_step, high = (step + 1) * quick_chroma_step;
        const double greatest = stretch_of(low), least = last ? 1.0 : stretch_of(high);
        quick_g_least_squared[step] = least * least * (1.0 - 1e-9);
        quick_g_excess[step] = (greatest - 1.0) * (1.0 + 1e-9) + 1e-12;
        quick_chroma_weight[step] = last ? 1.0 : std::min(1.0, chroma_weight(greatest * high) * (1.0 + 1e-9));
    }
    // The most the hue can move (at G = 1.5), and half a degree for rounding.
    const double shift = (std::atan(std::sqrt(1.5)) - std::atan(1.0 / std::sqrt(1.5))) / degrees + 0.5;
    for (int k = 0; k < quick_angle_count; ++k) {
        const double cosine = std::cos(quick_angles[k] * degrees);
        quick_angle_cos_squared[k] = cosine * cosine;
        const double from_blue = (quick_angles[k] - shift) / 25.0;
        quick_strength[k] = std::sin(60.0 * degrees * std::exp(-from_blue * from_blue)) * (1.0 + 1e-9);
    }
    quick_tables_filled = true;
}

static int quick_chroma_step_of(double chroma_sum) {
    return std::min(static_cast<int>(chroma_sum * (0.5 / quick_chroma_step)), quick_chroma_steps - 1);
}

double ciede2000_quick_bound(const Ciede2000Colour& first, const Ciede2000Colour& second, double lightness_factor) {
    if (!quick_tables_filled)
        fill_quick_tables();
    const double dl = second.lab.l - first.lab.l, da = second.lab.a - first.lab.a, db = second.lab.b - first.lab.b;
    const double chroma_sum = first.chroma + second.chroma;
    const int step = quick_chroma_step_of(chroma_sum);
    const double excess = quick_g_excess[step];
    const double first_excess = excess * std::fabs(first.lab.a), second_excess = excess * std::fabs(second.lab.a);
    const double mean_c = 0.5 * (chroma_sum + (first_excess + second_excess));
    const double weight_c = 1.0 + 0.045 * mean_c, weight_h = 1.0 + 0.015 * greatest_hue_factor * mean_c;
    const double chroma_gap =
        std::max(second.chroma - first.chroma + second_excess, first.chroma - second.chroma + first_excess) * (1.0 + 1e-12);
    const double sum_a = first.unit_a + second.unit_a, sum_b = first.unit_b + second.unit_b;
    const double length_squared = sum_a * sum_a + sum_b * sum_b;
    const double towards_blue = sum_a * cos_275 + sum_b * sin_275;
    double strength = strongest_rotation;
    if (length_squared >= quick_opposite)
        for (int k = quick_angle_count - 1; k >= 0; --k)
            if (towards_blue <= 0.0 || towards_blue * towards_blue <= quick_angle_cos_squared[k] * length_squared)
                strength = quick_strength[k];
    const double l_term = dl * lightness_factor;
    const double ab = quick_g_least_squared[step] * (da * da) + db * db;
    const double gap_squared = chroma_gap * chroma_gap;
    const double inverse = 1.0 / ((weight_c * weight_h) * (weight_c * weight_h));
    const double hue_and_chroma = std::min(ab, gap_squared) * (weight_h * weight_h * inverse) +
                                  std::max(ab - gap_squared, 0.0) * (weight_c * weight_c * inverse);
    return l_term * l_term + (1.0 - strength * quick_chroma_weight[step]) * hue_and_chroma;
}

#if defined(__x86_64__)
// Four lanes of the functions above, by their operations.
[[gnu::target("avx2")]] static inline __m256d chroma_weight_avx2(__m256d chroma) {
    const __m256d square = _mm256_mul_pd(chroma, chroma);
    const __m256d power = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(square, square), square), chroma);
    return _mm256_sqrt_pd(_mm256_div_pd(power, _mm256_add_pd(power, _mm256_set1_pd(twenty_five_to_the_seventh))));
}

[[gnu::target("avx2")]] static inline __m256d broadcast(double v) {
    return _mm256_set1_pd(v);
}

[[gnu::target("avx2")]] static inline __m256d hue_factor_avx2(__m256d cos_h, __m256d sin_h) {
    const __m256d cos_2h = broadcast(2.0) * cos_h * cos_h - broadcast(1.0), sin_2h = broadcast(2.0) * sin_h * cos_h;
    const __m256d cos_3h = cos_h * (broadcast(4.0) * cos_h * cos_h - broadcast(3.0));
    const __m256d sin_3h = sin_h * (broadcast(4.0) * cos_h * cos_h - broadcast(1.0));
    const __m256d cos_4h = broadcast(2.0) * cos_2h * cos_2h - broadcast(1.0), sin_4h = broadcast(2.0) * sin_2h * cos_2h;
    return broadcast(1.0) - broadcast(0.17) * (cos_h * broadcast(cos_30) + sin_h * broadcast(sin_30)) +
           broadcast(0.24) * cos_2h + broadcast(0.32) * (cos_3h * broadcast(cos_6) - sin_3h * broadcast(sin_6)) -
           broadcast(0.20) * (cos_4h * broadcast(cos_63) + sin_4h * broadcast(sin_63));
}

[[gnu::target("avx2")]] void ciede2000_squared_bounds_avx2(LabColour first, double first_chroma, const double* l,
                                                           const double* a, const double* b, const double* chroma,
                                                           double* least, double* most) {
    if (!rotation_ceiling_filled)
        fill_rotation_ceiling();
    const __m256d one = broadcast(1.0), zero = _mm256_setzero_pd();
    const __m256d l1 = broadcast(first.l), b1 = broadcast(first.b);
    const __m256d l2 = _mm256_loadu_pd(l), b2 = _mm256_loadu_pd(b);
    const __m256d mean_chroma_ab = (broadcast(first_chroma) + _mm256_loadu_pd(chroma)) / broadcast(2.0);
    const __m256d stretch = one + broadcast(0.5) * (one - chroma_weight_avx2(mean_chroma_ab));
    const __m256d a1 = stretch * broadcast(first.a), a2 = stretch * _mm256_loadu_pd(a);
    const __m256d c1 = _mm256_sqrt_pd(a1 * a1 + b1 * b1), c2 = _mm256_sqrt_pd(a2 * a2 + b2 * b2);
    // The divider is what these lanes wait for: S_L's, the lightness and chroma terms' and
    // R_C's divisions are one here, and a bound a few units of the last place off is no
    // matter beside the margin it is given.
    const __m256d from_middle = (l1 + l2) / broadcast(2.0) - broadcast(50.0);
    const __m256d l_from_middle = from_middle * from_middle;
    const __m256d root = _mm256_sqrt_pd(broadcast(20.0) + l_from_middle);
    const __m256d weight_l_times_root = root + broadcast(0.015) * l_from_middle;  // S_L = this / root
    const __m256d mean_c = (c1 + c2) / broadcast(2.0);
    const __m256d weight_c = one + broadcast(0.045) * mean_c;
    const __m256d square = mean_c * mean_c;
    const __m256d power = square * square * square * mean_c;
    const __m256d power_sum = power + broadcast(twenty_five_to_the_seventh);
    const __m256d shared = one / (weight_l_times_root * weight_c * power_sum);
    const __m256d l_term = (l2 - l1) * root * weight_c * power_sum * shared;
    const __m256d c_term = (c2 - c1) * weight_l_times_root * power_sum * shared;
    const __m256d rotation_weight = _mm256_sqrt_pd(power * weight_l_times_root * weight_c * shared);
    const __m256d known = l_term * l_term + c_term * c_term;
    const __m256d da = a2 - a1, db = b2 - b1, dc = c2 - c1;
    const __m256d hue_squared = (da * da + db * db) - dc * dc;
    const __m256d slack = broadcast(1e-12) * (da * da + db * db + dc * dc);
    const __m256d big_h_low = _mm256_sqrt_pd(_mm256_max_pd(zero, hue_squared - slack));
    const __m256d big_h_high = _mm256_sqrt_pd(_mm256_max_pd(zero, hue_squared + slack)) * broadcast(1.0 + 1e-12);
    const __m256d mean_a = a1 * c2 + a2 * c1, mean_b = b1 * c2 + b2 * c1;
    const __m256d length_squared = mean_a * mean_a + mean_b * mean_b;
    const __m256d c1c2 = c1 * c2;
    const __m256d direction_known = _mm256_cmp_pd(length_squared, broadcast(1e-12) * c1c2 * c1c2, _CMP_GT_OQ);
    // Where the direction is unknown, any length: its lanes are replaced below.
    const __m256d inverse_length = one / _mm256_sqrt_pd(_mm256_blendv_pd(one, length_squared, direction_known));
    const __m256d cos_h = mean_a * inverse_length, sin_h = mean_b * inverse_length;
    const __m256d t = hue_factor_avx2(cos_h, sin_h);
    const __m256d t_high = _mm256_blendv_pd(broadcast(greatest_hue_factor), t + broadcast(1e-9), direction_known);
    const __m256d t_low = _mm256_blendv_pd(broadcast(least_hue_factor), t - broadcast(1e-9), direction_known);
    const __m256d cosine = cos_h * broadcast(cos_275) + sin_h * broadcast(sin_275);
    __m128i step = _mm256_cvttpd_epi32((cosine + broadcast(1.0 + rotation_cosine_margin)) * broadcast(rotation_steps / 2.0));
    step = _mm_min_epi32(_mm_max_epi32(step, _mm_setzero_si128()), _mm_set1_epi32(rotation_steps - 1));
    const __m256d ceiling = _mm256_blendv_pd(
        broadcast(strongest_rotation),
        _mm256_mask_i32gather_pd(zero, rotation_ceiling, step, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8),
        direction_known);
    const __m256d h_low = big_h_low / (one + broadcast(0.015) * mean_c * t_high);
    const __m256d h_high = big_h_high / (one + broadcast(0.015) * mean_c * t_low);
    const __m256d magnitude = broadcast(-0.0);
    const __m256d pull = broadcast(2.0) * rotation_weight * ceiling * _mm256_andnot_pd(magnitude, c_term);
    // The rotation term's sign, as rotation_sign tells it: ΔC' and the cross product of
    // the hues of one sign, it takes away; of opposite signs, it adds.
    const __m256d cross_first = a1 * b2, cross_second = b1 * a2;
    const __m256d cross = cross_first - cross_second;
    const __m256d cross_scale = _mm256_andnot_pd(magnitude, cross_first) + _mm256_andnot_pd(magnitude, cross_second);
    const __m256d cross_clear =
        _mm256_cmp_pd(_mm256_andnot_pd(magnitude, cross), broadcast(1e-9) * cross_scale, _CMP_GT_OQ);
    const __m256d sure = _mm256_and_pd(cross_clear, _mm256_cmp_pd(dc, zero, _CMP_NEQ_OQ));
    // Lanes are chosen by their sign bits: that of ΔC' x the product tells whether they differ.
    const __m256d signs_differ = _mm256_xor_pd(dc, cross);
    const __m256d adds = _mm256_and_pd(sure, signs_differ), takes_away = _mm256_andnot_pd(signs_differ, sure);
    // Taking away, h^2 - pull |h| is least at pull / 2, or at h_low beyond it (a hair
    // looser than the scalar bound, which also stops at h_high).
    const __m256d h = _mm256_max_pd(pull / broadcast(2.0), h_low);
    const __m256d lower = _mm256_blendv_pd((known + h * h) - pull * h, known + h_low * h_low, adds);
    const __m256d most_hue = known + h_high * h_high;
    const __m256d upper = _mm256_blendv_pd(most_hue + pull * h_high, most_hue, takes_away);
    const __m256d grey = _mm256_cmp_pd(c1c2, zero, _CMP_EQ_OQ);
    _mm256_storeu_pd(least, _mm256_blendv_pd(lower, known, grey));
    _mm256_storeu_pd(most, _mm256_blendv_pd(upper, known, grey));
}

[[gnu::target("avx2")]] void ciede2000_quick_bounds_avx2(const Ciede2000Colour& first, double lightness_factor,
                                                         const double* l, const double* a, const double* b,
                                                         const double* chroma, const double* unit_a,
                                                         const double* unit_b, double* bounds) {
    if (!quick_tables_filled)
        fill_quick_tables();
    const __m256d a2 = _mm256_loadu_pd(a);
    const __m256d dl = _mm256_loadu_pd(l) - broadcast(first.lab.l), da = a2 - broadcast(first.lab.a);
    const __m256d db = _mm256_loadu_pd(b) - broadcast(first.lab.b);
    const __m256d chroma_sum = broadcast(first.chroma) + _mm256_loadu_pd(chroma);
    __m128i step = _mm256_cvttpd_epi32(chroma_sum * broadcast(0.5 / quick_chroma_step));
    step = _mm_min_epi32(step, _mm_set1_epi32(quick_chroma_steps - 1));
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), zero = _mm256_setzero_pd();
    const __m256d g_least_squared = _mm256_mask_i32gather_pd(zero, quick_g_least_squared, step, all, 8);
    const __m256d g_excess = _mm256_mask_i32gather_pd(zero, quick_g_excess, step, all, 8);
    const __m256d weight = _mm256_mask_i32gather_pd(zero, quick_chroma_weight, step, all, 8);
    const __m256d first_excess = g_excess * broadcast(std::fabs(first.lab.a));
    const __m256d second_excess = g_excess * _mm256_andnot_pd(broadcast(-0.0), a2);
    const __m256d mean_c = broadcast(0.5) * (chroma_sum + (first_excess + second_excess));
    const __m256d weight_c = broadcast(1.0) + broadcast(0.045) * mean_c;
    const __m256d weight_h = broadcast(1.0) + broadcast(0.015 * greatest_hue_factor) * mean_c;
    const __m256d first_chroma = broadcast(first.chroma), second_chroma = _mm256_loadu_pd(chroma);
    const __m256d chroma_gap = _mm256_max_pd(second_chroma - first_chroma + second_excess,
                                             first_chroma - second_chroma + first_excess) *
                               broadcast(1.0 + 1e-12);
    const __m256d sum_a = broadcast(first.unit_a) + _mm256_loadu_pd(unit_a);
    const __m256d sum_b = broadcast(first.unit_b) + _mm256_loadu_pd(unit_b);
    const __m256d length_squared = sum_a * sum_a + sum_b * sum_b;
    const __m256d towards_blue = sum_a * broadcast(cos_275) + sum_b * broadcast(sin_275);
    const __m256d away = _mm256_cmp_pd(towards_blue, zero, _CMP_LE_OQ);
    const __m256d towards_squared = towards_blue * towards_blue;
    __m256d strength = broadcast(strongest_rotation);
    for (int k = quick_angle_count - 1; k >= 0; --k) {
        const __m256d far = _mm256_or_pd(
            away, _mm256_cmp_pd(towards_squared, broadcast(quick_angle_cos_squared[k]) * length_squared, _CMP_LE_OQ));
        strength = _mm256_blendv_pd(strength, broadcast(quick_strength[k]), far);
    }
    const __m256d opposite = _mm256_cmp_pd(length_squared, broadcast(quick_opposite), _CMP_LT_OQ);
    strength = _mm256_blendv_pd(strength, broadcast(strongest_rotation), opposite);
    const __m256d l_term = dl * broadcast(lightness_factor);
    const __m256d ab = g_least_squared * (da * da) + db * db;
    const __m256d gap_squared = chroma_gap * chroma_gap;
    const __m256d weights = weight_c * weight_h;
    const __m256d inverse = broadcast(1.0) / (weights * weights);
    const __m256d hue_and_chroma = _mm256_min_pd(ab, gap_squared) * (weight_h * weight_h * inverse) +
                                   _mm256_max_pd(ab - gap_squared, _mm256_setzero_pd()) * (weight_c * weight_c * inverse);
    const __m256d bound = l_term * l_term + (broadcast(1.0) - strength * weight) * hue_and_chroma;
    _mm256_storeu_pd(bounds, bound);
}
#endif

double ciede2000(LabColour first, LabColour second) {
    return std::sqrt(ciede2000_squared(first, second));
}
