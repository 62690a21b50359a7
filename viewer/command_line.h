// mapview's command line: options first, then the name of the shade map file to show,
// if any. Options are long ones; "--" ends them, so that a file whose name begins with
// "-" can be given.
#pragma once

// Reads the options and the name, which becomes shade_map_file_name (display/map_data.h):
// -1 to go on with a run; 0 when the program is done, with its exit status in
// *exit_status: 0 after --help or --version, 1 after a mistake, told in one line on
// standard error.
int read_mapview_command_line(int argc, char** argv, int* exit_status);
