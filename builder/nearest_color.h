// The nearest-colour search of the blend table, on its own so that a faster search can
// take its place.
#pragma once

#include <cstdint>

#include "display/display.h"

// Index of the entry among the first `count` (at most 256) nearest to `colour` by the
// sum of absolute component differences; the lowest index among equals. 0 when count
// is 0 or less.
int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour);
