// The files shademaps writes, from the maps and table of shade_fades.h:
//   text          the shade map file mapview reads: C, M, the C colours in DAC units, then
//                 the M maps of C entries; lines end in CR LF
//   raw           the M maps of 256 bytes, map after map
//   palette-data  the 768-byte palette in DAC units, M as 16 bits little-endian, the M
//                 maps of 256 bytes, then the 256 x 256 blend table, row after row
//   c             a C header (cheader/c_header.h): the maps as NAME[M][256] and the 256
//                 colours, those beyond the palette's black, as NAME_palette[256][3]
#pragma once

#include <cstdint>
#include <cstdio>

#include "mapdata/map_types.h"
#include "shades/shade_fades.h"

// Each true when written, false when a write failed (errno tells why).
bool write_shade_map_text(std::FILE* stream, const ShadeTables* tables, const Palette* palette, std::int16_t count,
                          std::int16_t levels);
bool write_raw_shade_maps(std::FILE* stream, const ShadeTables* tables, std::int16_t levels);
bool write_palette_data(std::FILE* stream, const ShadeTables* tables, const Palette* palette, std::int16_t levels);
// `palette_name` and `options` go into the header's comment.
bool write_c_shade_maps(std::FILE* stream, const ShadeTables* tables, const Palette* palette, std::int16_t count,
                        std::int16_t levels, const char* array_name, const char* palette_name, const char* options);
