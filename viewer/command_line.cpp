/*
 * Turns the argument vector into a ViewerCommand: the defaults come first, options then change
 * single fields, and the file name is taken last, when the options are used up. Spelling and
 * action meet in the option codes, which long_options hands out and the switch acts on. The
 * parser's progress lives in one CommandLine passed from call to call. The file name is kept as a
 * pointer into argv, so argv must outlive the command.
 */
#include "viewer/command_line.h"

#include "options/command_options.h"

constexpr char program_name[] = "mapview";

// These codes count up from first_program_option, as the switch handles them together with the
// shared option_help and option_version.
enum OptionCode : int {
    option_all = first_program_option,
    option_table,
    option_batch,
    option_palette_file,
    option_palette,
    option_six_bit,
};

// A null third field makes getopt_long return the code in the fourth instead of storing it. The
// row of zeros ends the table, which carries no count.
static const option long_options[] = {
    {"help", no_argument, nullptr, option_help},
    {"version", no_argument, nullptr, option_version},
    {"all", no_argument, nullptr, option_all},
    {"table", no_argument, nullptr, option_table},
    {"batch", no_argument, nullptr, option_batch},
    {"palette-file", required_argument, nullptr, option_palette_file},
    {"palette", required_argument, nullptr, option_palette},
    {"six-bit", no_argument, nullptr, option_six_bit},
    {nullptr, 0, nullptr, 0},
};

static const char help_text[] =
    "Usage: mapview [OPTION]... [MAP_FILE]\n"
    "Shows every shade map of MAP_FILE (default PALETTE.MAP in the current directory)\n"
    "as one row of pixels in VGA mode 13h, in its palette, until a key is pressed.\n"
    "MAP_FILE is, by its content: a shade map file as shademaps writes it; a WAD (the\n"
    "palette of its last PLAYPAL, its last COLORMAP as the maps, its TRANMAP as the\n"
    "blend table); a palette data file (palette, shade tables, blend table); or raw\n"
    "maps of 256 bytes each, shown in the palette --palette-file names. The blend\n"
    "table of a file that brings none is GLAZEMIX.MAP in the current directory.\n"
    "\n"
    "Options, anywhere beside the name (-- ends them):\n"
    "  --all              show all 256 entries of every map, not the first 250\n"
    "  --table            show the blend table instead of the maps, 200 rows at a\n"
    "                     time: '+', Space or Page Down shows the next rows, '-' or\n"
    "                     Page Up those before; any other key ends\n"
    "  --batch            for make and scripts: draw one frame and end, no key read,\n"
    "                     no window; status 0, or 1 when a map file was missing or\n"
    "                     damaged\n"
    "  --palette-file=PALETTE\n"
    "                     show the maps in this palette, in place of the file's own\n"
    PALETTE_OPTIONS_HELP
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    PALETTE_FORMATS_HELP;

bool read_mapview_command_line(int argc, char** argv, ViewerCommand* command, int* exit_status) {
    *command = default_viewer_command;
    CommandLine line = begin_command_line(program_name, argc, argv, long_options);
    while (next_option(&line)) {
        switch (line.code) {
        case option_all:
            command->all_entries = true;
            break;
        case option_table:
            command->blend_table = true;
            break;
        case option_batch:
            command->batch = true;
            break;
        case option_palette_file:
            command->files.palette_file = line.value;
            break;
        case option_palette:
            // The number goes straight into the command; a value that is refused ends the program
            // with status 1.
            if (!take_palette_number(&line, &command->files.palette)) {
                *exit_status = 1;
                return false;
            }
            break;
        case option_six_bit:
            command->files.palette.six_bit = true;
            break;
        default:
            *exit_status = end_options(&line, help_text);
            // --help, --version and any code without a case of its own end here, with the status
            // end_options chose.
            return false;
        }
    }
    // Names past the first are ignored, as every argument once was, but not in silence.
    if (take_names(&line, 1, "the file name") == 1)
        command->files.shade_map_file = argv[first_name(&line)];
    // *exit_status is left as the caller set it, since only a false return gives it a meaning.
    return true;
}
