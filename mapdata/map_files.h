// The map files the viewer reads by their names: the shade map file, "PALETTE.MAP" in the
// current directory unless the command line names another, and the blend table file
// "GLAZEMIX.MAP" in the current directory. A file that cannot be opened, or is not a
// regular file (a directory, a FIFO, a device: treated as missing), is noted as a map
// problem (map_problem.h), and so is what its reader finds wrong in it.
#pragma once

#include <cstdio>

#include "mapdata/map_types.h"

constexpr char default_shade_map_file_name[] = "PALETTE.MAP";
constexpr char blend_table_file_name[] = "GLAZEMIX.MAP";

// Opens a map file for reading, without waiting: nullptr when it cannot be opened
// (errno says why) or is not a regular file, which is treated as missing and noted.
std::FILE* open_map_file(const char* name);

// Reads the blend table file into *table: true when it was opened (the table empty when
// it gives no usable size), false when not, the table then empty.
bool read_blend_table_file(BlendTable* table);
// Reads the shade map file `file_name` (the default one when it is null) into *set: true
// when it was read; false when it cannot be opened (the counts then 0, no maps, the
// palette as it was) or its counts make it unusable (the set then empty).
bool read_shade_map_file(const char* file_name, ShadeMapSet* set);
