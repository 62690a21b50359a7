// The palettes of binary files: inside PNG, GIF, BMP and PCX images, the Photoshop colour
// table, raw palettes of 768 bytes each, the palette data file of many 256-colour
// engines and the PLAYPAL lump of a WAD file. Each format has a test of the first bytes and the size that recognises it, and
// a reader that fills `palette` from entry 0 and returns the colour count, or
// palette_refused with the reason noted as the palette refusal; no reader looks past
// the bytes given or past what the file's header promises. Components are in 8 bits.
#pragma once

#include "mapdata/map_types.h"
#include "palette/palette_bytes.h"
#include "palette/palette_options.h"

bool is_png(const PaletteBytes* file);
bool is_gif(const PaletteBytes* file);
bool is_bmp(const PaletteBytes* file);
bool is_pcx(const PaletteBytes* file);
bool is_photoshop_table(const PaletteBytes* file);
bool is_palette_data(const PaletteBytes* file);
bool is_raw_palettes(const PaletteBytes* file);
bool is_wad_file(const PaletteBytes* file);

// An indexed image's PLTE; the distinct colours of a grey, RGB or RGBA image in reading
// order (left to right, top to bottom), refused beyond 256 or beyond the picture size
// decoded for colours (png_palette.cpp).
int read_png_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
// What read_png_palette asks of libpng before it reads a file's chunks: every ancillary
// chunk passed over unread (no text inflated), a small bound on what a kept chunk takes.
struct png_struct_def;
void limit_png_reading(png_struct_def* png);
// The global colour table, else the local one of the first image.
int read_gif_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
// The colour table of an image of 8 bits a pixel or fewer, as many colours as it uses.
int read_bmp_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
// The 256 colours after the 12 marker that ends the file.
int read_pcx_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
// 256 colours, then the count (big-endian) and the transparent index, which is ignored.
int read_photoshop_table(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
// 256 colours in 6 bits, then the shade tables and the blend table.
int read_palette_data(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
// Palette options->palette_number of the file's 768-byte palettes: 6-bit when no byte of
// the file is above 63, else 8-bit.
int read_raw_palettes(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
// Palette options->palette_number of the last PLAYPAL lump of an IWAD or PWAD, as an
// engine takes it: 768-byte palettes of 8-bit colours.
int read_wad_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
