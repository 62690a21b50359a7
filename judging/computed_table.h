// A blend table computed in memory, with no screen to draw it on: the table glazemix's
// build makes of the same palette and rules, for judging a palette before it is changed.
#pragma once

#include <cstdint>
#include <vector>

#include "colour/blend_rules.h"
#include "mapdata/map_types.h"

struct ComputedTable {
    std::vector<std::int16_t> entries;  // row after row
    std::vector<std::int16_t*> rows;
    BlendTable table;                   // over `rows`
};

// The table of the first `count` entries of `palette` under `rules`.
void compute_blend_table(const Palette* palette, std::int16_t count, const BlendRules* rules, ComputedTable* computed);
