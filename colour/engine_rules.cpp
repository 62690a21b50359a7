#include "colour/engine_rules.h"

#include <cmath>

// The engines' fixed point: weights in 4096ths.
constexpr int boom_weight_bits = 12;
// Fades in 32nds: every fade of an 8-bit component by k/32 is a whole number of them, so
// the floating-point fade of the data build is exact and so is this.
constexpr int doom_fade_bits = 5;

void prepare_boom_translucency(BoomTranslucency* boom, const Palette* palette, int percent) {
    boom->over_weight = (percent << boom_weight_bits) / 100;
    boom->under_weight = (1 << boom_weight_bits) - boom->over_weight;
    for (int e = 0; e < palette_entries; ++e) {
        const PaletteColor c = palette->colors[e];
        boom->over[e] = {boom->over_weight * c.red, boom->over_weight * c.green, boom->over_weight * c.blue};
        boom->under[e] = {boom->under_weight * c.red, boom->under_weight * c.green, boom->under_weight * c.blue};
    }
    prepare_exact_search(&boom->search, palette, boom_weight_bits, TieWinner::highest_index);
    exact_nearest_sums(&boom->search, boom->under, boom->over, boom->map);
}

ScaledColour boom_ideal_colour(const BoomTranslucency* boom, int r, int c) {
    const ScaledColour under = boom->under[r], over = boom->over[c];
    return {under.red + over.red, under.green + over.green, under.blue + over.blue};
}

int boom_translucency_entry(const BoomTranslucency* boom, int r, int c) {
    return boom->map[r][c];
}

void boom_table_step(const BoomTranslucency* boom, std::int16_t i, TableStep* step) {
    for (std::int16_t j = 0; j < i; ++j) {
        step->below[j] = boom->map[i][j];
        step->columns[j] = boom->map[j][i];
    }
    step->above = step->columns;
    step->diagonal = boom->map[i][i];
}

// 255 less the colour's luminance by the weights of ITU-R BT.709, summed in that order in
// double precision and rounded half to even, as the data build computes it.
static std::int32_t inverted_grey(PaletteColor colour) {
    const double grey = colour.red * 0.2126 + colour.green * 0.7152 + colour.blue * 0.0722;
    return 255 - static_cast<std::int32_t>(std::nearbyint(grey));
}

ScaledColour doom_ideal_colour(const Palette* palette, PaletteColor dark, int map, int i) {
    const PaletteColor c = palette->colors[i];
    if (map == doom_invulnerability_map) {
        const std::int32_t grey = inverted_grey(c) << doom_fade_bits;
        return {grey, grey, grey};
    }
    const int level = map < doom_light_levels ? map : doom_light_levels;
    const int kept = doom_light_levels - level;
    return {c.red * kept + dark.red * level, c.green * kept + dark.green * level, c.blue * kept + dark.blue * level};
}

void make_doom_colormap(ExactSearch* search, const Palette* palette, PaletteColor dark,
                        std::uint8_t maps[doom_colormap_maps][palette_entries]) {
    prepare_exact_search(search, palette, doom_fade_bits, TieWinner::lowest_index);
    for (int k = 0; k < doom_colormap_maps; ++k)
        for (int i = 0; i < palette_entries; ++i)
            maps[k][i] = static_cast<std::uint8_t>(exact_nearest(search, doom_ideal_colour(palette, dark, k, i)));
}
