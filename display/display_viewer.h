// What the viewer's configuration of the display layer adds: BIOS mode 13h with the map
// files loaded.
#pragma once

#include "display/display.h"
#include "mapfiles/map_file_reader.h"

// Saves the BIOS mode, enters mode 13h and loads the map files (map_data.h) that `files`
// chooses, or "PALETTE.MAP" in the current directory in its own palette when it is null:
// -1 when the map file was loaded, else 0.
int init_display(const MapFileChoice* files);
