// glazemix's command line: the options, anywhere among the palette's and the output
// file's names (options/command_options.h).
#pragma once

#include <string>

#include "builder/builder_options.h"

// Reads the options into *command. Returns the place in argv where the names begin (argc
// when there are none; names beyond the second are ignored, with a line on standard
// error), to go on with a run; 0 when the program is done, with its exit status in
// *exit_status: 0 after --help or --version, 1 after a mistake, told in one line on
// standard error.
int read_command_line(int argc, char** argv, BuilderCommand* command, int* exit_status);

// The usage text followed by the options and formats, on standard output.
void show_help();
