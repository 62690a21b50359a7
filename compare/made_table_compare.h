// --compare: a blend table or a set of shade maps just made, compared entry by entry with
// one in a file, to see whether a table an engine or another tool made is the same and,
// where it is not, how far apart the chosen colours lie. The file may be a WAD (its lump
// of the table's name), a palette data file (its blend table or its shade maps), the
// text file of a blend table or of shade maps, or the raw entries alone.
#pragma once

#include <cstdint>

#include "mapdata/map_types.h"

enum class MadeKind { blend_table, shade_maps };

struct MadeTable {
    MadeKind kind;
    // rows x columns entries, row after row: [r][c] of a blend table, entry c of map r.
    const std::uint8_t* entries;
    int rows, columns;
    // Of shade maps: how many entries of each map the text file holds (the palette's
    // colour count).
    int text_columns;
    // The lump a WAD holds it in.
    const char* lump_name;
    // The palette the entries index, in 8 bits a component.
    const Palette* palette;
};

// Compares `made` with the file `file_name` and tells on standard error
// "program: FILE: N of M entries differ", with the largest colour difference of the
// entries that differ (CIEDE2000). true when compared; false after one line saying why
// the file cannot be compared (it cannot be read, is of another kind or size).
bool compare_made_table(const char* program, const char* file_name, const MadeTable* made);
