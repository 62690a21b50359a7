// The blend table: for every pair of palette indexes, the index of the colour nearest to
// their blend (by default their half-and-half mix), drawn on the visible page as it is
// computed, in the format and by the rules the command line asked for (builder_options.h).
#pragma once

#include <cstdio>

#include "builder/builder_options.h"

// Reads the palette from `source` (in any format, as command->palette says), puts it on
// the DAC, computes the table and writes it to `output`. A keystroke waiting after a row
// stops the build, leaving it queued and the text file with its header alone; the other
// formats are written only at the end. -1 after a build, complete or stopped; 0 when
// nothing was computed (palette refused, options that do not fit it, no memory), with
// the reason noted as a build problem.
int build_blend_table(std::FILE* source, std::FILE* output, const BuilderCommand* command);
// True when a keystroke stopped the last build before a format other than text, which so
// wrote nothing, was written.
bool build_left_output_unwritten();
// True when a keystroke stopped the last build.
bool build_was_stopped();
// With --compare, compares the table of the last complete build with the file and tells
// what differs on standard error: false after one line saying why the file could not be
// compared; true otherwise, and without --compare or a complete build.
bool compare_finished_table(const BuilderOptions* options);
