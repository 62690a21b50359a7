// Palettes and blend tables as the builder's and shademaps' tests make and read them:
// colours in 8-bit units and their source palette file, the DAC palette the programs
// make of them, the nearest colour by its definition, and a blend table file read back.
#pragma once

#include <string>
#include <vector>

#include "mapdata/map_types.h"

// A colour given as 8-bit components, the way a source palette file lists them.
struct Color8 {
    int red, green, blue;
};
// A WAD whose PLAYPAL holds `palettes` copies of `colors` (black after them), as a game
// holds its palettes.
std::string playpal_wad(const std::vector<Color8>& colors, int palettes = 1, const char* kind = "PWAD");
// The source palette file text for `colors`: the count, then one "R G B" line each.
std::string source_palette_text(const std::vector<Color8>& colors);
// `text` with every line end, LF or CR LF, made a CR alone, as old Macintosh editors end lines.
std::string with_cr_line_ends(const std::string& text);
// The same colours in DAC units, black from the count on.
Palette dac_palette(const std::vector<Color8>& colors);

// By the definition: the lowest index among the first `count` at the smallest sum of
// absolute component differences; 0 when there are none.
int plain_nearest(const Palette& palette, int count, PaletteColor colour);

// All 256 entries drawn from `seed`, every component from 0 to `largest`.
Palette random_palette(unsigned seed, int largest);

// A table read back from a blend table file's text, entry [r][c] at [r][c]; -1 where the
// file has no entry.
using Table = std::vector<std::vector<int>>;
Table table_from_file(const std::string& file, int n);
