// The nearest-colour search of the blend table. Defined by the search module
// (nearest_search.cpp), which finds the same entry as visiting every entry in turn,
// only faster.
#pragma once

#include <cstdint>

#include "display/display.h"

// Index of the entry among the first `count` (at most 256) nearest to `colour` by the
// sum of absolute component differences; the lowest index among equals. 0 when count
// is 0 or less.
int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour);
