// What a blend table is made of: how the colours of a pair are mixed, how nearness is
// measured, and which entries a search may never return.
#pragma once

#include <cstdint>

#include "mapdata/map_types.h"

// How the components a (row colour) and b (column colour), each 0-63 (or 0-255 in 8
// bits, where 255 stands for 63 below), are combined.
enum BlendMode : std::int16_t {
    blend_mix,       // (ratio x a + (100 - ratio) x b) / 100, rounded down
    blend_add,       // a + b, at most 63
    blend_subtract,  // a - b, at least 0
    blend_multiply,  // a x b / 63, rounded down
    blend_screen,    // 63 - (63 - a) x (63 - b) / 63, the product rounded down
};

// How the distance between two colours is measured.
enum Metric : std::int16_t {
    metric_l1,   // sum of absolute component differences
    metric_rgb,  // sum of squared component differences
    metric_lab,        // CIE 1976 distance in CIELAB (colour_space.h), in double precision
    metric_oklab,      // Euclidean distance in Oklab (colour_space.h), in double precision
    metric_ciede2000,  // CIEDE2000 (colour_difference.h) on the CIELAB coordinates lab uses
};

// What "nearest" means: the metric, and the entries that are never the result. The
// lowest index wins every tie.
struct NearestRules {
    Metric metric;
    bool excluded[palette_entries];
    // The colours in 8 bits a component as a file gives them (--precision=8), not in DAC
    // units: the metrics, blends and CIELAB on those values.
    bool eight_bit = false;
};

struct BlendRules {
    BlendMode mode;
    std::int16_t ratio;  // blend_mix: percent of the row colour, 1 to 99
    bool linear;         // blend_mix: mixed in linear light
    NearestRules nearest;
};

// l1, nothing excluded.
inline constexpr NearestRules default_nearest_rules = {metric_l1, {}};
// The 50 % mix of the colours' own values, nearest by default_nearest_rules.
inline constexpr BlendRules default_blend_rules = {blend_mix, 50, false, default_nearest_rules};

// The 50 % mix of two colours, the default blend: each component their sum halved,
// rounded down.
inline PaletteColor mix_of(PaletteColor a, PaletteColor b) {
    return {static_cast<std::uint8_t>((a.red + b.red) / 2), static_cast<std::uint8_t>((a.green + b.green) / 2),
            static_cast<std::uint8_t>((a.blue + b.blue) / 2)};
}

// The largest component of the rules' precision: 63, or 255 in 8 bits.
inline int largest_component_of(const NearestRules* rules) {
    return rules->eight_bit ? 255 : 63;
}

bool is_default_nearest(const NearestRules* rules);
bool is_default_blend(const BlendRules* rules);
// [r][c] = [c][r] for every palette: all but a ratio other than 50 and subtract.
bool blend_is_symmetric(const BlendRules* rules);
// Whether [r][r] is searched like every other cell; a mix keeps [r][r] = r.
bool diagonal_is_searched(const BlendRules* rules);

// The blend of components a (row colour) and b (column colour) under `rules`, at their
// precision: the ideal colour a table cell's search looks for, component by component.
std::uint8_t blended_component(const BlendRules* rules, int a, int b);
inline PaletteColor blended_colour(const BlendRules* rules, PaletteColor a, PaletteColor b) {
    return {blended_component(rules, a.red, b.red), blended_component(rules, a.green, b.green),
            blended_component(rules, a.blue, b.blue)};
}

// table[a][b] = the blended component of a and b, for a and b 0-63.
void fill_blend_components(const BlendRules* rules, std::uint8_t table[64][64]);
