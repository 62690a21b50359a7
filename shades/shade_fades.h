// The shade maps: map k of M sends every palette index to the index nearest to its
// colour faded k/M of the way to a target colour; and the 50 % blend table of the same
// palette, both for all 256 indexes. "Nearest" is glazemix's: colour/nearest_search.h.
#pragma once

#include <cstdint>

#include "colour/blend_rules.h"
#include "mapdata/map_types.h"
#include "shades/command_line.h"

// What a run makes, 256 entries a row: 128 KiB, which the run keeps in static storage.
struct ShadeTables {
    // Map after map, as make_fade_maps leaves them.
    std::uint8_t fades[largest_level_count][palette_entries];
    // Entry [r][c] for every pair of the 256 indexes, as make_blend_table leaves it.
    std::uint8_t blend[palette_entries][palette_entries];
};

// Component by component, floor((c * (levels - level) + t * level) / levels) of the
// colour c and the target t.
PaletteColor faded_color(PaletteColor color, PaletteColor target, std::int16_t level, std::int16_t levels);

// Fills maps 0 to levels - 1 of tables->fades. Entry i of map k is the nearest, by
// `rules`, of the first `count` entries of `palette` to colour i faded k/levels of the
// way to `target`; indexes from `count` on fade from the black the palette holds there.
void make_fade_maps(ShadeTables* tables, const Palette* palette, std::int16_t count, PaletteColor target,
                    std::int16_t levels, const NearestRules* rules);

// Fills tables->blend as glazemix's build does for the first `count` colours: [r][r] =
// r, and every pair the nearest of those colours to the mix of the two, each component
// their sum halved, rounded down. Pairs with an index from `count` on mix the black the
// palette holds there, and get the nearest of the same colours.
void make_blend_table(ShadeTables* tables, const Palette* palette, std::int16_t count,
                      const BlendRules* rules = &default_blend_rules);
