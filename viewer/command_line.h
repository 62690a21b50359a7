// mapview's command line: the options, anywhere beside the name of the shade map file to
// show, if any (options/command_options.h).
#pragma once

#include "mapfiles/map_file_reader.h"

// What the command line asks of a run.
struct ViewerCommand {
    MapFileChoice files;  // the map file and the palette it is shown in
    bool all_entries;     // every map's 256 entries, not its first 250
    bool blend_table;     // the blend table instead of the maps
    bool batch;           // one frame, no keyboard, a status for make
};

constexpr ViewerCommand default_viewer_command{default_map_file_choice, false, false, false};

// Reads the options and the name into *command: true to go on with a run; false when
// the program is done, with its exit status in *exit_status: 0 after --help or
// --version, 1 after a mistake, told in one line on standard error. Names beyond the
// first are ignored, with a line on standard error.
bool read_mapview_command_line(int argc, char** argv, ViewerCommand* command, int* exit_status);
