// glazemix's command line: options first, then the palette and the output file's name.
// Options are long ones, written --name=value or --name value; "--" ends them, so that a
// file whose name begins with "-" can be given.
#pragma once

// Reads the options. Returns the place in argv of the first file name, where the names
// begin (argc when there are none), to go on with a run; 0 when the program is done,
// with its exit status in *exit_status: 0 after --help or --version, 1 after a mistake,
// told in one line on standard error.
int read_command_line(int argc, char** argv, int* exit_status);

// The usage text followed by the options and formats, on standard output.
void show_help();
