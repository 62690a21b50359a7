// A palette file as the programs read it, in any of the formats the readers know
// (binary_formats.h, source_palette.h, text_formats.h), recognised by its first bytes and
// its size, never by its name.
#pragma once

#include <cstddef>
#include <cstdio>

#include "mapdata/map_types.h"
#include "palette/palette_bytes.h"
#include "palette/palette_options.h"

// The most bytes a file is read to: no text palette is longer than largest_text_palette,
// no binary one but an image or a WAD larger than largest_binary_palette (the palette
// data file with the most shade tables), an image taken for its palette is at most
// largest_palette_image, and a WAD (a game's data with its music and levels) at most
// largest_palette_wad.
constexpr std::size_t largest_text_palette = std::size_t{1} << 20;
constexpr std::size_t largest_binary_palette = 768 + 2 + 65535 * std::size_t{256} + 65536;
constexpr std::size_t largest_palette_image = std::size_t{64} << 20;
constexpr std::size_t largest_palette_wad = std::size_t{512} << 20;

// Reads `stream` to its end, or past the bound its first bytes allow, and the palette
// of the format its content shows into `palette` in DAC units (in 8 bits with
// options->eight_bit), black from the colour count on. Returns the count, or palette_refused (source_palette.h) with the palette
// all black and the reason in palette_refusal(); warnings the user should hear of are
// kept in palette_warnings.h.
int read_palette_file(Palette* palette, std::FILE* stream, const PaletteReadOptions* options);
// Why `stream`, opened for reading, holds no palette to read, before any of it is read:
// "it is a directory", which opens for reading and reads as nothing; null otherwise.
const char* unreadable_palette_stream(std::FILE* stream);

// The same for a file already in memory, read in full.
int read_palette_bytes(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);

// Text as the readers take it: white space, printable characters and UTF-8 (its byte
// order mark among it), and the Ctrl-Z a DOS editor may end a file with.
bool is_text_bytes(const PaletteBytes* file);
