// The map data the display layer holds: the palette with shade maps read from
// "PALETTE.MAP" and the blend table read from "GLAZEMIX.MAP" (mapdata/map_files.h), from
// their load until release_map_data.
#pragma once

#include "mapdata/map_types.h"
#include "mapfiles/map_file_reader.h"

extern BlendTable loaded_blend_table;
extern ShadeMapSet loaded_shade_maps;

// Reads "GLAZEMIX.MAP" into loaded_blend_table: -1 when read, 0 when it cannot be opened
// or is not a regular file (a directory, a FIFO, a device: noted as a map problem).
int load_blend_table();
// Reads the map file `files` chooses ("PALETTE.MAP" in the current directory in its own
// palette when it is null), uploads its palette and, when it brings no blend table, loads
// "GLAZEMIX.MAP": -1 when the file was read, 0 when it cannot be opened or is not a
// regular file, or is refused (noted as a map problem).
int load_shade_maps(const MapFileChoice* files);
// Frees everything that was loaded, and only that.
void release_map_data();
