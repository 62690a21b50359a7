// Reads a shade map file ("PALETTE.MAP"): the colour count C, the map count M, the C
// colours in DAC units, unscaled, then C entries of each of the M maps.
#pragma once

#include <cstdio>

#include "mapdata/map_types.h"

// Reads a shade map file from `stream` into `set`: true when read, false when its counts
// make it unusable (`set` is then empty): outside their ranges, beyond 64 bits or of more
// digits than a number may have. Numbers the file does not supply read as 0, and so do a
// number of too many digits and all after it; the palette from the colour count on is
// black, and so are map entries. Problems are noted under `file_name` (map_problem.h).
bool read_shade_maps(std::FILE* stream, const char* file_name, ShadeMapSet* set);
