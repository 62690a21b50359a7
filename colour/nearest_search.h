// Nearest-colour search: which of the first `count` palette entries lies closest to a
// colour, the lowest index among equals. By default closest means the smallest sum of
// absolute component differences; rules (blend_rules.h) may choose another metric and
// exclude entries. Every way of searching below gives that one result, bit for bit;
// they differ only in speed. The vector searches are chosen at run time from what the
// CPU offers.
#pragma once

#include <cstdint>

#include "colour/blend_rules.h"
#include "mapdata/map_types.h"

// Ways of searching, slowest first.
enum SearchPath : std::int16_t {
    search_plain,  // one entry after another
    search_sse2,   // 16 entries a step (x86-64 only)
    search_avx2,   // 32 entries a step (x86-64 with AVX2 only)
    search_cube,   // blend rows by the l1 metric: a lookup in a precomputed colour cube; else the widest above
};

// The fastest path: search_cube, which every machine runs.
SearchPath fastest_search_path();
// -1 when this machine runs `path`, which is then used from now on; 0 when it cannot,
// and nothing changes. For tests and benchmarks; the programs keep the fastest.
int use_search_path(SearchPath path);
SearchPath current_search_path();

// Index of the entry among the first `count` nearest to `colour`, by the path in use;
// the lowest index among equals. 0 when count is 0 or less; counts above 256 search the
// 256 entries there are.
int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour);
// The same under `rules`: the entry nearest by its metric among those not excluded; 0
// when none is left. Other than with the default rules, components above 63 count as 63.
int nearest_color_by(const Palette* palette, std::int16_t count, PaletteColor colour, const NearestRules* rules);

// For a whole blend table: prepares the first `count` entries of `palette` once, for the
// 50 % mix of default_blend_rules...
void prepare_blend_search(const Palette* palette, std::int16_t count);
// ...or for `rules` (other than with the default rules, components above 63 count as 63)...
void prepare_blend_search_by(const Palette* palette, std::int16_t count, const BlendRules* rules);
// ...then results[j], for j = 0 to row - 1, receives entry [row][j]: the index nearest
// to the blend of row colour `row` and column colour j (by default each component their
// sum halved, rounded down), exactly as nearest_color_by gives it. 0 <= row < count.
void nearest_of_row_mixes(std::int16_t row, std::uint8_t* results);
// results[j], for j = 0 to column - 1, receives entry [j][column]. 0 <= column < count.
void nearest_of_column_mixes(std::int16_t column, std::uint8_t* results);
// Entry [i][i]: i itself for a mix, which keeps its diagonal; else the nearest to the
// blend of colour i with itself.
std::uint8_t nearest_of_own_mix(std::int16_t i);
