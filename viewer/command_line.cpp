#include "viewer/command_line.h"

#include <getopt.h>

#include <cstdio>

#include "display/map_data.h"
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
    "Options, before the name (-- ends them):\n"
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n";

int read_mapview_command_line(int argc, char** argv, int* exit_status) {
    begin_options();
    const int code = getopt_long(argc, argv, "+:", long_options, nullptr);
    if (code != -1) {
        *exit_status = end_options(program_name, help_text, code, argv);
        return 0;
    }
    if (optind < argc)
        shade_map_file_name = argv[optind];
    // Names past the first are ignored, as every argument once was, but not in silence.
    if (argc - optind > 1) {
        std::fprintf(stderr, "%s:", program_name);
        for (int i = optind + 1; i < argc; ++i)
            std::fprintf(stderr, " %s", argv[i]);
        std::fputs(": ignored after the shade map file's name.\n", stderr);
    }
    return -1;
}
