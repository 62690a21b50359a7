/*
 * Each table is filled from one NearestSearch prepared beforehand: make_fade_maps asks it about
 * one faded colour at a time, while make_blend_table takes its answers in steps, one for each
 * index.
 */
#include "shades/shade_fades.h"

#include "colour/nearest_search.h"

static std::uint8_t faded_component(int component, int target, int level, int levels) {
    // The weights add up to levels, so the result stays between component and target: from 63 to
    // 0, level 1 of 4 gives 189 / 4 = 47.
    return static_cast<std::uint8_t>((component * (levels - level) + target * level) / levels);
}

PaletteColor faded_color(PaletteColor color, PaletteColor target, std::int16_t level, std::int16_t levels) {
    return {faded_component(color.red, target.red, level, levels),
            faded_component(color.green, target.green, level, levels),
            faded_component(color.blue, target.blue, level, levels)};
}

void make_fade_maps(ShadeTables* tables, const Palette* palette, std::int16_t count, PaletteColor target,
                    std::int16_t levels, const NearestRules* rules) {
    NearestSearch search;
    prepare_nearest_search(&search, palette, count, rules);
    for (std::int16_t k = 0; k < levels; ++k)
        for (std::int16_t i = 0; i < palette_entries; ++i)
            tables->fades[k][i] =
                static_cast<std::uint8_t>(nearest_of(&search, faded_color(palette->colors[i], target, k, levels)));
}

void make_blend_table(ShadeTables* tables, const Palette* palette, std::int16_t count, const BlendRules* rules) {
    NearestSearch search;
    prepare_blend_search(&search, palette, count, rules);
    TableStep step;
    for (std::int16_t r = 0; r < palette_entries; ++r) {
        search_table_step(&search, r, &step);
        // Step r answers the pairs of r with the smaller indexes, both ways round, so the steps
        // together fill each cell once.
        for (std::int16_t c = 0; c < r; ++c) {
            tables->blend[r][c] = step.below[c];
            tables->blend[c][r] = step.above[c];
        }
        tables->blend[r][r] = step.diagonal;
    }
}
