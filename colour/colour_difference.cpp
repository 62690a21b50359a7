// CIEDE2000 as the CIE defines it (CIE 142-2001), with angles in radians: a* stretched
// near the grey axis by G, lightness, chroma and hue differences each weighed by how
// the eye's tolerance grows with lightness, chroma and hue, and the rotation term that
// bends the ellipses of the blue region.
#include "colour/colour_difference.h"

#include <cmath>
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

// The hue angle of (a, b) in 0 to 2 pi; 0 for grey.
static double hue_angle(double a, double b) {
    if (a == 0.0 && b == 0.0)
        return 0.0;
    const double angle = std::atan2(b, a);
    return angle < 0.0 ? angle + 2.0 * pi : angle;
}

static double lightness_weight(double mean_l) {
    const double l_from_middle = (mean_l - 50.0) * (mean_l - 50.0);
    return 1.0 + 0.015 * l_from_middle / std::sqrt(20.0 + l_from_middle);
}

double ciede2000_squared(LabColour first, LabColour second) {
    const double mean_chroma_ab = (std::sqrt(first.a * first.a + first.b * first.b) +
                                   std::sqrt(second.a * second.a + second.b * second.b)) / 2.0;
    const double stretch = 1.0 + 0.5 * (1.0 - chroma_weight(mean_chroma_ab));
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
    // T's four cosines of multiples of the mean hue, from its sine and cosine alone.
    const double cos_h = std::cos(mean_h), sin_h = std::sin(mean_h);
    const double cos_2h = 2.0 * cos_h * cos_h - 1.0, sin_2h = 2.0 * sin_h * cos_h;
    const double cos_3h = cos_h * (4.0 * cos_h * cos_h - 3.0), sin_3h = sin_h * (4.0 * cos_h * cos_h - 1.0);
    const double cos_4h = 2.0 * cos_2h * cos_2h - 1.0, sin_4h = 2.0 * sin_2h * cos_2h;
    const double t = 1.0 - 0.17 * (cos_h * cos_30 + sin_h * sin_30) + 0.24 * cos_2h +
                     0.32 * (cos_3h * cos_6 - sin_3h * sin_6) - 0.20 * (cos_4h * cos_63 + sin_4h * sin_63);
    const double from_blue = (mean_h - 275.0 * degrees) / (25.0 * degrees);
    const double rotation_angle = 30.0 * degrees * std::exp(-from_blue * from_blue);
    const double weight_l = lightness_weight(mean_l);
    const double weight_c = 1.0 + 0.045 * mean_c;
    const double weight_h = 1.0 + 0.015 * mean_c * t;
    const double rotation = -std::sin(2.0 * rotation_angle) * 2.0 * chroma_weight(mean_c);

    const double l_term = delta_l / weight_l, c_term = delta_c / weight_c, h_term = delta_big_h / weight_h;
    return l_term * l_term + c_term * c_term + h_term * h_term + rotation * c_term * h_term;
}

double ciede2000_lightness_bound(double l, double other_l) {
    const double term = (other_l - l) / lightness_weight((l + other_l) / 2.0);
    return term * term;
}

double ciede2000_bound(double lightness_bound, double a_gap, double b_gap, double chroma_sum) {
    // C' is at most (1 + G) C*ab, G at most 1/2: the mean C' at most 3/4 of the sum.
    const double mean_chroma = 0.75 * chroma_sum;
    const double weight_c = 1.0 + 0.045 * mean_chroma;
    // |R_T| <= R_C sin 60 degrees; x^2 + y^2 + R_T x y >= (1 - |R_T| / 2)(x^2 + y^2).
    const double kept = 1.0 - 0.86602540378443865 * chroma_weight(mean_chroma);
    return lightness_bound + kept * (a_gap * a_gap + b_gap * b_gap) / (weight_c * weight_c);
}

double ciede2000_squared_bound(LabColour first, LabColour second) {
    const double mean_chroma_ab = (std::sqrt(first.a * first.a + first.b * first.b) +
                                   std::sqrt(second.a * second.a + second.b * second.b)) / 2.0;
    const double stretch = 1.0 + 0.5 * (1.0 - chroma_weight(mean_chroma_ab));
    const double a1 = stretch * first.a, a2 = stretch * second.a;
    const double mean_c = (std::sqrt(a1 * a1 + first.b * first.b) + std::sqrt(a2 * a2 + second.b * second.b)) / 2.0;
    const double weight_c = 1.0 + 0.045 * mean_c;
    const double kept = 1.0 - 0.86602540378443865 * chroma_weight(mean_c);
    const double da = a2 - a1, db = second.b - first.b;
    return ciede2000_lightness_bound(first.l, second.l) + kept * (da * da + db * db) / (weight_c * weight_c);
}

double ciede2000(LabColour first, LabColour second) {
    return std::sqrt(ciede2000_squared(first, second));
}
