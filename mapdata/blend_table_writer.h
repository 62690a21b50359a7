// Writes the blend table file: N, three empty lines, then the N x N entries row by row,
// one a line. Every line ends in CR LF, on every platform.
#pragma once

#include <cstdint>
#include <cstdio>

#include "mapdata/map_types.h"

// N and one empty line: all a stopped build leaves. -1 when written, 0 when a write
// failed (errno tells why).
int write_blend_table_header(std::FILE* stream, std::int16_t n);
// The two further empty lines and every entry; follows the header. -1 when written, 0
// when a write failed (errno tells why).
int write_blend_table(const BlendTable* table, std::FILE* stream);
