// Nearest-colour search: which of the first `count` palette entries lies closest to a
// colour by the sum of absolute component differences, the lowest index among equals.
// Every way of searching below gives that one result, bit for bit; they differ only in
// speed. The vector searches are chosen at run time from what the CPU offers.
#pragma once

#include <cstdint>

#include "builder/nearest_color.h"
#include "display/display.h"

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

// nearest_color (nearest_color.h) takes the path in use; counts above 256 search the
// 256 entries there are.

// For a whole blend table: prepares the first `count` entries of `palette` once...
void prepare_blend_search(const Palette* palette, std::int16_t count);
// ...then results[j], for j = 0 to row - 1, receives the index nearest to the mix of
// entries `row` and j (each component their sum halved, rounded down), exactly as
// nearest_color(palette, count, mix) gives it. 0 <= row < count.
void nearest_of_row_mixes(std::int16_t row, std::uint8_t* results);
// Gives up the colour cube, whose memory the table writer reuses (build_scratch.h);
// nearest_of_row_mixes still answers, by searching.
void release_blend_search();
