// Reads the blend table file the builder writes: N, then the N x N entries row by row,
// every number after any white space.
#pragma once

#include <cstdio>

#include "mapdata/map_types.h"

// Reads a blend table file from `stream` into `table`, which stays empty (no rows, size
// 0) when the file gives no usable size. Entries the file does not supply, as in the
// header alone that a stopped build leaves, read as 0, and so do an entry of more digits
// than a number may have and all after it. Problems are noted under `file_name`
// (map_problem.h).
void read_blend_table(std::FILE* stream, const char* file_name, BlendTable* table);
