// The blend table: for every pair of palette indexes, the index of the colour nearest to
// their blend (by default their half-and-half mix), drawn on the visible page as it is
// computed. The format and the rules come from builder_options (builder_options.h).
#pragma once

#include <cstdio>

#include "palette/palette_options.h"

// How the palette is read: set from the command line.
extern PaletteReadOptions source_palette_options;

// Reads the palette from `source` (in any format, with source_palette_options), puts it
// on the DAC, computes the table and writes it to `output`. A keystroke waiting after a
// row stops the build, leaving it queued and the text file with its header alone; the
// other formats are written only at the end. -1 after a build, complete or stopped; 0
// when nothing was computed (palette refused, options that do not fit it, no memory),
// with the reason noted as a build problem.
int build_blend_table(std::FILE* source, std::FILE* output);
// -1 when a keystroke stopped the last build before a format other than text, which so
// wrote nothing, was written; else 0.
int build_left_output_unwritten();
// True when a keystroke stopped the last build.
bool build_was_stopped();
