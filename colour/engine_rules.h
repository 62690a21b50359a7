// The Doom family's own tables, byte for byte as the engines and their data builds make
// them, from a palette of 256 colours in 8 bits a component (a shorter one padded with
// black, as a PLAYPAL lump is read):
//   the translucency map of the Boom family's engines (the TRANMAP lump, or what they
//   compute at start when a WAD has none): [r][c] the index nearest to colour c drawn
//   over colour r at P %;
//   the COLORMAP lump of 34 maps: 32 light levels fading to a dark colour, the
//   invulnerability map and a map of the dark colour alone.
// Both search by squared 8-bit distance to the unrounded colour, exactly (exact_search.h).
#pragma once

#include <cstdint>

#include "colour/exact_search.h"
#include "colour/nearest_search.h"
#include "mapdata/map_types.h"

// The engines' translucency percentage when none is set.
constexpr int boom_default_percent = 66;

struct BoomTranslucency {
    ExactSearch search;
    // Weights in 4096ths: the column colour (drawn over) w1 = floor(P x 4096 / 100), the
    // row colour (beneath) 4096 - w1.
    std::int32_t over_weight, under_weight;
    // Each entry's colour times either weight, the two shares of a mix.
    ScaledColour over[palette_entries], under[palette_entries];
    // map[r][c]: the index nearest to boom_ideal_colour, of equal distances the highest.
    std::uint8_t map[palette_entries][palette_entries];
};

// Makes the whole map for `palette` at `percent`.
void prepare_boom_translucency(BoomTranslucency* boom, const Palette* palette, int percent);
// The colour an engine seeks for [r][c]: (w2 x colour r + w1 x colour c) / 4096, in
// 4096ths.
ScaledColour boom_ideal_colour(const BoomTranslucency* boom, int r, int c);
// Entry [r][c] of the map.
int boom_translucency_entry(const BoomTranslucency* boom, int r, int c);
// Step i of a table's build, as search_table_step gives it: [i][j] and [j][i] for every
// j below i, and [i][i].
void boom_table_step(const BoomTranslucency* boom, std::int16_t i, TableStep* step);

constexpr int doom_colormap_maps = 34;
constexpr int doom_light_levels = 32;
// The map of the invulnerability effect, after the light levels.
constexpr int doom_invulnerability_map = 32;

// The colour map k (0 to 33) seeks for colour i, in 32nds: for k below 32 colour i faded
// k/32 of the way to `dark` (c x (32 - k) / 32 + d x k / 32); for 32 the grey 255 -
// round(0.2126 R + 0.7152 G + 0.0722 B), rounded half to even; for 33 `dark` itself.
ScaledColour doom_ideal_colour(const Palette* palette, PaletteColor dark, int map, int i);
// maps[k][i]: the index nearest to doom_ideal_colour, of equal distances the lowest;
// `search` is prepared for it.
void make_doom_colormap(ExactSearch* search, const Palette* palette, PaletteColor dark,
                        std::uint8_t maps[doom_colormap_maps][palette_entries]);
