// The records the system's files carry: a palette, a blend table and a set of shade
// maps, with the release of their memory. Every layer above uses them.
#pragma once

#include <cstdint>

// Entries of a VGA palette, and so the most colours any file or table can index.
constexpr std::int16_t palette_entries = 256;
// The largest blend table: one row and one column per palette entry.
constexpr std::int16_t largest_table = palette_entries;

// One DAC colour; 0-63 per component in a well-formed palette.
struct PaletteColor {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// 256 colours as 768 consecutive bytes, entry 0 first.
struct Palette {
    PaletteColor colors[palette_entries];
};
static_assert(sizeof(Palette) == 768);

// N x N palette indexes: a table of N row pointers, each row of N entries allocated on
// its own. Entry [r][c] is rows[r][c].
struct BlendTable {
    std::int16_t** rows;
    std::int16_t size;
};

// Frees the rows and the row table, and empties `table`; nothing when it has no rows.
void release_blend_table(BlendTable* table);

// The content of a shade map file: a palette and maps that send every palette index to
// another.
struct ShadeMapSet {
    std::int16_t color_count;
    std::int16_t map_count;
    Palette palette;       // entries from color_count on are black
    std::int16_t** maps;   // map_count rows of 256 entries, or none
};

// Frees the maps and the map table, leaving no maps; the palette stays.
void release_shade_maps(ShadeMapSet* set);
