// The map data the display layer holds: the palette with shade maps read from
// "PALETTE.MAP" and the blend table read from "GLAZEMIX.MAP", from their load until
// release_map_data.
#pragma once

#include "mapdata/map_types.h"

extern BlendTable loaded_blend_table;
extern ShadeMapSet loaded_shade_maps;

// The shade map file load_shade_maps reads: "PALETTE.MAP" in the current directory
// unless the viewer's command line names another.
extern const char* shade_map_file_name;

// Reads "GLAZEMIX.MAP" into loaded_blend_table: -1 when read, 0 when it cannot be opened
// or is not a regular file (a directory, a FIFO, a device: noted as a map problem).
int load_blend_table();
// Reads the shade map file, uploads its palette and loads the blend table: -1 when the
// file was read, 0 when it cannot be opened or is not a regular file (noted as a map
// problem) or its counts make it unusable.
int load_shade_maps();
// Frees everything that was loaded, and only that.
void release_map_data();
