#include "viewer/command_line.h"

#include "options/command_options.h"

constexpr char program_name[] = "mapview";

static const option long_options[] = {
    {"help", no_argument, nullptr, option_help},
    {"version", no_argument, nullptr, option_version},
    {nullptr, 0, nullptr, 0},
};

static const char help_text[] =
    "Usage: mapview [OPTION]... [SHADE_MAP_FILE]\n"
    "Shows every shade map of SHADE_MAP_FILE (default PALETTE.MAP in the current\n"
    "directory) as one row of pixels in VGA mode 13h, in the file's own palette,\n"
    "until a key is pressed. The blend table GLAZEMIX.MAP is read from the current\n"
    "directory.\n"
    "\n"
    "Options, anywhere beside the name (-- ends them):\n"
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n";

bool read_mapview_command_line(int argc, char** argv, ViewerCommand* command, int* exit_status) {
    *command = ViewerCommand{nullptr};
    CommandLine line = begin_command_line(program_name, argc, argv, long_options);
    if (next_option(&line)) {
        *exit_status = end_options(&line, help_text);
        return false;
    }
    // Names past the first are ignored, as every argument once was, but not in silence.
    if (take_names(&line, 1, "the file name") == 1)
        command->shade_map_file = argv[first_name(&line)];
    return true;
}
