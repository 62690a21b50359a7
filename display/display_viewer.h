// What the viewer's configuration of the display layer adds: BIOS mode 13h with the map
// files loaded.
#pragma once

#include "display/display.h"

// Saves the BIOS mode, enters mode 13h and loads the map files (map_data.h), the shade
// maps from `shade_map_file_name`, or from "PALETTE.MAP" in the current directory when
// it is null: -1 when the shade map file was loaded, else 0.
int init_display(const char* shade_map_file_name);
