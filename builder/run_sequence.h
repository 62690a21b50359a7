// The glazemix program from command line to exit status: argument check, one build on
// the 360 x 360 screen, key wait, closing banner.
#pragma once

#include <cstdio>

#include "builder/builder_options.h"

// Opened by check_arguments, closed by run_builder: the output file is the new file that
// replaces the output once the run is done (files/output_file.h).
extern std::FILE* source_file;
extern std::FILE* output_file;

// The program's entry: 255 after a run (as the low 8 bits of -1), 1 when no run took
// place (usage text, a file that cannot be opened) or when the palette was refused. A
// batch run (--batch) is 0 once the output is written.
int glazemix_main(int argc, char** argv);
// Opens both files: -1 when both are open, otherwise 0 after the message and usage text,
// or after one line on standard error for a palette that is a directory or is the output,
// or for a report or picture the options name that cannot be written.
int check_arguments(int argc, char** argv, const BuilderOptions* options);
// One build with both files open, as the command line asked; closes them, the output
// put in place or, after a problem, left as it was, and waits for a key. Always 0.
int run_builder(const BuilderCommand* command);
void show_usage();
// The closing banner: -1, the program's result after a run.
int show_credits();
