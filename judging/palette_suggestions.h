// New colours for a palette's free entries (unused or duplicate slots, as the user
// names them): chosen to lower the mean CIEDE2000 error of the palette's blend table as
// the report measures it (table_judgement.h), the table made by the same rules; every
// other entry stays as it is.
#pragma once

#include <cstdint>

#include "colour/blend_rules.h"
#include "mapdata/map_types.h"

// Replaces the colours of the entries marked in `free` (below `count`) in *palette, in
// DAC units or, under rules that take 8 bits, in 8 bits a component. The
// search is the same for the same input on every machine: slot after slot, each given
// the colour that lowers the table's summed error most with every other entry as it
// stands (tried first at the colours the table misses most, then refined in ever
// smaller steps), over all slots once greedily and then twice more; the colours as they
// were when nothing found is better.
void suggest_colours(Palette* palette, std::int16_t count, const BlendRules* rules, const bool* free);
