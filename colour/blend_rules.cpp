/*
 * Computes the blend of two colour components and tells what a set of rules implies for a whole
 * table, such as symmetry. blended_component does the arithmetic at the precision of the nested
 * nearest rules, in integers except for a mix in linear light, and fill_blend_components calls it
 * for all 64 x 64 pairs. Nothing is kept between calls.
 */
#include "colour/blend_rules.h"

#include <algorithm>
#include <cmath>

#include "colour/colour_space.h"

bool is_default_nearest(const NearestRules* rules) {
    return rules->metric == metric_l1 && !rules->eight_bit && std::none_of(rules->excluded, rules->excluded + palette_entries, [](bool e) { return e; });
}

bool is_default_blend(const BlendRules* rules) {
    return rules->mode == blend_mix && rules->ratio == 50 && !rules->linear && is_default_nearest(&rules->nearest);
}

// At ratio 50 both colours weigh the same, so their order is irrelevant. Subtract depends on it:
// 10 - 4 gives 6, but 4 - 10 is held at 0.
bool blend_is_symmetric(const BlendRules* rules) {
    return rules->mode == blend_mix ? rules->ratio == 50 : rules->mode != blend_subtract;
}

bool diagonal_is_searched(const BlendRules* rules) {
    return rules->mode != blend_mix;
}

// The mix in linear light: both components decoded, mixed with the ratio, encoded again
// and brought back to the precision's units from the encoded value directly (not through
// 8 bits for 6).
static std::uint8_t linear_mix(double linear_a, double linear_b, int ratio, int top) {
    const double mixed = (ratio * linear_a + (100 - ratio) * linear_b) / 100.0;
    return static_cast<std::uint8_t>(std::lround(top * srgb_encode(mixed)));
}

static double linear_of(const NearestRules* rules, int v) {
    return rules->eight_bit ? srgb_decode(v / 255.0) : linear_level(static_cast<std::uint8_t>(v));
}

std::uint8_t blended_component(const BlendRules* rules, int a, int b) {
    const int top = largest_component_of(&rules->nearest);
    switch (rules->mode) {
    case blend_mix:
        if (rules->linear)
            return linear_mix(linear_of(&rules->nearest, a), linear_of(&rules->nearest, b), rules->ratio, top);
        // Multiplying before the one division loses least: ratio 30 with a = 63 and b = 10 gives
        // 2590 / 100 = 25.
        return static_cast<std::uint8_t>((rules->ratio * a + (100 - rules->ratio) * b) / 100);
    case blend_add: return static_cast<std::uint8_t>(std::min(a + b, top));
    // The limit is applied to the int, before the cast, or 4 - 10 would wrap to 250.
    case blend_subtract: return static_cast<std::uint8_t>(std::max(a - b, 0));
    case blend_multiply: return static_cast<std::uint8_t>(a * b / top);
    case blend_screen: return static_cast<std::uint8_t>(top - (top - a) * (top - b) / top);
    }
    return 0;
}

void fill_blend_components(const BlendRules* rules, std::uint8_t table[64][64]) {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            table[a][b] = blended_component(rules, a, b);
}
