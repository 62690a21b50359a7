// The blend table in the formats other than text, each written whole at the end of a
// complete build: raw bytes, a C header, an indexed PNG picture. Entries are 0 to 255.
#pragma once

#include <cstdio>
#include <string>

#include "mapdata/map_types.h"

// N x N bytes, entry [r][c] at offset r x N + c. -1 when written, 0 when a write failed
// (errno tells why).
int write_raw_table(const BlendTable* table, std::FILE* stream);

// The C array name for an output file: its name without folders and without its last
// extension, every character other than a letter, digit or underscore made an
// underscore; "table_" before one that begins with a digit, "_table" after a C or C++
// keyword, blend_table for an empty one ("out/vga-blend.h" gives vga_blend, "256.h"
// table_256, "int.h" int_table).
std::string c_array_name(const char* output_name);
// A C header defining `static const unsigned char NAME[N][N]` with the table, guarded
// against a second inclusion. N is at least 1. -1 when written, 0 when a write failed.
int write_c_table(const BlendTable* table, const char* array_name, std::FILE* stream);

// An N x N 8-bit indexed PNG: pixel (c, r) is entry [r][c], its palette the first N
// colours in 8 bits per component. N is at least 1. -1 when written, else 0.
int write_png_table(const BlendTable* table, const Palette* palette, std::FILE* stream);
