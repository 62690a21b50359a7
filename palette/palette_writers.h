// Palettes written as files that the palette readers (and other palette tools) read
// back: GIMP, JASC-PAL, a hex list, or the own text format, the colours in 8-bit
// components as the DAC shows them ((v << 2) | (v >> 4)), so that reading the file back
// gives the same DAC values.
#pragma once

#include <string>

#include "mapdata/map_types.h"

enum class PaletteFileKind { gimp, jasc, hex, own_text };

// The kind a file's name asks for: .gpl GIMP, .pal JASC-PAL, .hex a hex list, any other
// name the own text format; false for a name whose ending says a kind of file these
// writers do not make (.png, .gif, .bmp, .pcx, .act, .wad, .lmp, .raw, .dat), which a
// text palette under it would only pass for.
bool palette_kind_of_name(const char* name, PaletteFileKind* kind);

// The first `count` colours of `palette`, in DAC units or, when `eight_bit`, in 8 bits
// (written as they are), as a file of `kind`; `title` names the palette in a GIMP file.
std::string palette_file_text(const Palette* palette, int count, PaletteFileKind kind, const char* title, bool eight_bit);
