// Shade maps and blend tables as engines keep them, in bytes: a map is 256 bytes, byte i
// the palette index that colour i becomes (a COLORMAP lump, shademaps' raw maps, the
// shade tables of a palette data file); a blend table is 256 rows of 256 bytes (a
// TRANMAP lump, the end of a palette data file).
#pragma once

#include <cstddef>
#include <cstdint>

#include "mapdata/map_types.h"

constexpr std::size_t byte_map_size = palette_entries;
constexpr std::size_t byte_blend_table_size = std::size_t{largest_table} * largest_table;

// The most maps a shade map set holds: its count is 16 bits.
constexpr std::size_t largest_map_count = INT16_MAX;

// The `count` maps at `bytes` (count x 256 bytes, count at most largest_map_count) as
// set's maps, all 256 entries of each given: true; false when memory runs out, noted
// under `file_name` (map_problem.h), with no maps. The palette and colour count are the
// caller's.
bool take_byte_maps(const std::uint8_t* bytes, std::size_t count, const char* file_name, ShadeMapSet* set);

// The 256 x 256 blend table at `bytes` as `table`: true; false when memory runs out,
// noted under `file_name`, with `table` empty.
bool take_byte_blend_table(const std::uint8_t* bytes, const char* file_name, BlendTable* table);
