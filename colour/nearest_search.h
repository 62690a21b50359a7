// Nearest-colour search: which of the first `count` palette entries lies closest to a
// colour by the sum of absolute component differences, the lowest index among equals.
// Every way of searching below gives that one result, bit for bit; they differ only in
// speed. The vector searches are chosen at run time from what the CPU offers.
#pragma once

#include <cstdint>

#include "mapdata/map_types.h"

// Ways of searching, slowest first.
enum SearchPath : std::int16_t {
    search_plain,  // one entry after another
    search_sse2,   // 16 entries a step (x86-64 only)
    search_avx2,   // 32 entries a step (x86-64 with AVX2 only)
    search_cube,   // blend rows: a lookup in a precomputed colour cube; else the widest above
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

// For a whole blend table: prepares the first `count` entries of `palette` once...
void prepare_blend_search(const Palette* palette, std::int16_t count);
// ...then results[j], for j = 0 to row - 1, receives the index nearest to the mix of
// entries `row` and j (each component their sum halved, rounded down), exactly as
// nearest_color(palette, count, mix) gives it. 0 <= row < count.
void nearest_of_row_mixes(std::int16_t row, std::uint8_t* results);
