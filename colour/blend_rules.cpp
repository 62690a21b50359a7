#include "colour/blend_rules.h"

#include <algorithm>
#include <cmath>

#include "colour/colour_space.h"

bool is_default_nearest(const NearestRules* rules) {
    return rules->metric == metric_l1 && std::none_of(rules->excluded, rules->excluded + palette_entries, [](bool e) { return e; });
}

bool is_default_blend(const BlendRules* rules) {
    return rules->mode == blend_mix && rules->ratio == 50 && !rules->linear && is_default_nearest(&rules->nearest);
}

bool blend_is_symmetric(const BlendRules* rules) {
    return rules->mode == blend_mix ? rules->ratio == 50 : rules->mode != blend_subtract;
}

bool diagonal_is_searched(const BlendRules* rules) {
    return rules->mode != blend_mix;
}

// The mix in linear light: both components decoded, mixed with the ratio, encoded again
// and brought back to 6 bits from the encoded value directly, not through 8 bits.
static std::uint8_t linear_mix(double linear_a, double linear_b, int ratio) {
    const double mixed = (ratio * linear_a + (100 - ratio) * linear_b) / 100.0;
    return static_cast<std::uint8_t>(std::lround(63.0 * srgb_encode(mixed)));
}

static std::uint8_t blend_component(const BlendRules* rules, int a, int b) {
    switch (rules->mode) {
    case blend_mix: return static_cast<std::uint8_t>((rules->ratio * a + (100 - rules->ratio) * b) / 100);
    case blend_add: return static_cast<std::uint8_t>(std::min(a + b, 63));
    case blend_subtract: return static_cast<std::uint8_t>(std::max(a - b, 0));
    case blend_multiply: return static_cast<std::uint8_t>(a * b / 63);
    case blend_screen: return static_cast<std::uint8_t>(63 - (63 - a) * (63 - b) / 63);
    }
    return 0;
}

void fill_blend_components(const BlendRules* rules, std::uint8_t table[64][64]) {
    if (rules->mode == blend_mix && rules->linear) {
        for (int a = 0; a < 64; ++a)
            for (int b = 0; b < 64; ++b)
                table[a][b] = linear_mix(linear_level(static_cast<std::uint8_t>(a)), linear_level(static_cast<std::uint8_t>(b)),
                                         rules->ratio);
        return;
    }
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            table[a][b] = blend_component(rules, a, b);
}
