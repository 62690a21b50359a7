// The map data the display layer holds: the blend table read from "GLAZEMIX.MAP" and the
// palette with shade maps read from "PALETTE.MAP", from their load until release_map_data.
#pragma once

#include <cstdint>
#include <cstdio>

#include "display/display.h"

// N x N palette indexes: a table of N row pointers, each row of N entries allocated on
// its own. Entry [r][c] is rows[r][c].
struct BlendTable {
    std::int16_t** rows;
    std::int16_t size;
};

// The content of "PALETTE.MAP".
struct ShadeMapSet {
    std::int16_t color_count;
    std::int16_t map_count;
    Palette palette;       // entries from color_count on are black
    std::int16_t** maps;   // map_count rows of 256 entries, or none
};

extern BlendTable loaded_blend_table;
extern ShadeMapSet loaded_shade_maps;

// Reads "GLAZEMIX.MAP" into loaded_blend_table: -1 when read, 0 when it cannot be opened.
int load_blend_table();
// Reads a blend table file from `stream` into loaded_blend_table, which is empty when
// the file gives no usable size.
void read_blend_table(std::FILE* stream);
// Reads "PALETTE.MAP", uploads its palette and loads the blend table: -1 when the file was
// read, 0 when it cannot be opened.
int load_shade_maps();
// Reads the content of a "PALETTE.MAP" from `stream` into loaded_shade_maps: -1 when
// read, 0 when its counts make it unusable (loaded_shade_maps is then empty).
int read_shade_maps(std::FILE* stream);
// Frees everything that was loaded, and only that.
void release_map_data();
