// The blend table in the formats other than text, each written whole at the end of a
// complete build: raw bytes, a C header, an indexed PNG picture. Entries are 0 to 255.
#pragma once

#include <cstdio>

#include "mapdata/map_types.h"

// N x N bytes, entry [r][c] at offset r x N + c. True when written, false when a write
// failed (errno tells why).
bool write_raw_table(const BlendTable* table, std::FILE* stream);
// The 256 x 256 table's raw bytes as the one lump of a PWAD, named `lump_name`.
bool write_wad_table(const BlendTable* table, const char* lump_name, std::FILE* stream);
// The table's entries in `bytes`, [r][c] at r x N + c.
void table_bytes(const BlendTable* table, std::uint8_t* bytes);

// A C header (cheader/c_header.h) of the table as `NAME[N][N]` and its N colours as
// `NAME_palette[N][3]` (`palette` given in 8 bits a component), with the palette's name
// and the options in its comment. N is at least 1. True when written, false when a write
// failed.
bool write_c_table(const BlendTable* table, const Palette* palette, const char* array_name, const char* palette_name,
                   const char* options, std::FILE* stream);

// An N x N 8-bit indexed PNG: pixel (c, r) is entry [r][c], its palette the first N
// colours of `palette`, given in 8 bits a component. N is at least 1. True when written,
// else false.
bool write_png_table(const BlendTable* table, const Palette* palette, std::FILE* stream);
