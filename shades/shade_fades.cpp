#include "shades/shade_fades.h"

#include "colour/nearest_search.h"

std::uint8_t fade_maps[largest_level_count][palette_entries];
std::uint8_t blend_table[palette_entries][palette_entries];

static std::uint8_t faded_component(int component, int target, int level, int levels) {
    return static_cast<std::uint8_t>((component * (levels - level) + target * level) / levels);
}

PaletteColor faded_color(PaletteColor color, PaletteColor target, std::int16_t level, std::int16_t levels) {
    return {faded_component(color.red, target.red, level, levels),
            faded_component(color.green, target.green, level, levels),
            faded_component(color.blue, target.blue, level, levels)};
}

void make_fade_maps(const Palette* palette, std::int16_t count, PaletteColor target, std::int16_t levels,
                    const NearestRules* rules) {
    for (std::int16_t k = 0; k < levels; ++k)
        for (std::int16_t i = 0; i < palette_entries; ++i)
            fade_maps[k][i] = static_cast<std::uint8_t>(
                nearest_color_by(palette, count, faded_color(palette->colors[i], target, k, levels), rules));
}

static PaletteColor mix_of(PaletteColor a, PaletteColor b) {
    return {static_cast<std::uint8_t>((a.red + b.red) / 2), static_cast<std::uint8_t>((a.green + b.green) / 2),
            static_cast<std::uint8_t>((a.blue + b.blue) / 2)};
}

void make_blend_table(const Palette* palette, std::int16_t count) {
    prepare_blend_search(palette, count);
    std::uint8_t row_nearest[palette_entries];
    for (std::int16_t r = 0; r < palette_entries; ++r) {
        if (r < count) {
            nearest_of_row_mixes(r, row_nearest);
        } else {
            for (std::int16_t c = 0; c < r; ++c)
                row_nearest[c] = static_cast<std::uint8_t>(
                    nearest_color(palette, count, mix_of(palette->colors[r], palette->colors[c])));
        }
        // Each pair once, below the diagonal and mirrored above it; the diagonal itself
        // is never searched.
        blend_table[r][r] = static_cast<std::uint8_t>(r);
        for (std::int16_t c = 0; c < r; ++c) {
            blend_table[r][c] = row_nearest[c];
            blend_table[c][r] = row_nearest[c];
        }
    }
}
