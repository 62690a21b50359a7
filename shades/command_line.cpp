#include "shades/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour/colour_options.h"
#include "mapdata/number_reader.h"
#include "options/command_options.h"
#include "palette/palette_bytes.h"
#include "palette/palette_options.h"

constexpr char program_name[] = "shademaps";

// 32 maps fading to black, in the file mapview reads, in the current directory.
constexpr std::int16_t default_levels = 32;
constexpr char default_output_name[] = "PALETTE.MAP";

ShadeSettings shade_settings;

enum OptionCode : int {
    option_levels = first_program_option,
    option_to,
    option_format,
    option_palette,
    option_six_bit,
    option_metric,
    option_exclude,
};

static const option long_options[] = {
    {"help", no_argument, nullptr, option_help},
    {"version", no_argument, nullptr, option_version},
    {"levels", required_argument, nullptr, option_levels},
    {"to", required_argument, nullptr, option_to},
    {"format", required_argument, nullptr, option_format},
    {"palette", required_argument, nullptr, option_palette},
    {"six-bit", no_argument, nullptr, option_six_bit},
    {"metric", required_argument, nullptr, option_metric},
    {"exclude", required_argument, nullptr, option_exclude},
    {nullptr, 0, nullptr, 0},
};

static const char help_text[] =
    "Usage: shademaps [OPTION]... PALETTE [OUTPUT]\n"
    "Makes the shade maps of PALETTE, a palette file as glazemix reads it: map k of M\n"
    "gives every colour the palette index nearest to the colour faded k/M of the way\n"
    "to the target, map 0 the colours themselves. Writes them to OUTPUT (default\n"
    "PALETTE.MAP in the current directory).\n"
    "\n"
    "Options, before the names (-- ends them):\n"
    "  --levels=M         make M maps, 1 to 256 (default 32)\n"
    "  --to=RRGGBB        fade to this colour, in 8-bit hex (default 000000, black)\n"
    "  --format=FORMAT    text (default): the PALETTE.MAP that mapview reads\n"
    "                     raw: M x 256 bytes, map after map\n"
    "                     palette-data: the palette, the map count, the maps and the\n"
    "                     50 % blend table as glazemix makes it by default, in bytes\n"
    "  --metric=METRIC    l1 (the default), rgb (squared differences) or lab (CIELAB)\n"
    "  --exclude=LIST     indexes never chosen by a fade, such as 0,224-255\n"
    PALETTE_OPTIONS_HELP
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    PALETTE_FORMATS_HELP;

// A whole number from 1 to largest_level_count, decimal digits only.
static int read_levels(const char* text, std::int16_t* levels) {
    int value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (!is_decimal_digit(static_cast<unsigned char>(*c)))
            return 0;
        value = value * 10 + (*c - '0');
        if (value > largest_level_count)
            return 0;
    }
    if (value < 1)
        return 0;
    *levels = static_cast<std::int16_t>(value);
    return -1;
}

// RRGGBB in 8-bit hex, with an optional "#" before it as a hex palette allows, in DAC
// units as the palette readers give colours.
static int read_target(const char* text, PaletteColor* target) {
    if (*text == '#')
        ++text;
    if (std::strlen(text) != 6 || std::strspn(text, "0123456789abcdefABCDEF") != 6)
        return 0;
    const unsigned long rgb = std::strtoul(text, nullptr, 16);
    *target = PaletteColor{to_dac_units(rgb >> 16), to_dac_units(rgb >> 8), to_dac_units(rgb)};
    return -1;
}

static int read_format(const char* text, ShadeFormat* format) {
    if (std::strcmp(text, "text") == 0)
        *format = ShadeFormat::text;
    else if (std::strcmp(text, "raw") == 0)
        *format = ShadeFormat::raw;
    else if (std::strcmp(text, "palette-data") == 0)
        *format = ShadeFormat::palette_data;
    else
        return 0;
    return -1;
}

// Takes the value of one option into shade_settings: -1, or 0 after telling why it is
// not one the option takes.
static int take_option_value(int code, const char* value) {
    switch (code) {
    case option_levels:
        if (read_levels(value, &shade_settings.levels))
            return -1;
        std::fprintf(stderr, "%s: --levels: '%s' is not a whole number from 1 to %d.\n", program_name, value,
                     largest_level_count);
        return 0;
    case option_metric:
        if (read_metric_value(value, &shade_settings.nearest.metric))
            return -1;
        std::fprintf(stderr, "%s: --metric: %s.\n", program_name, colour_option_problem());
        return 0;
    case option_exclude:
        if (read_exclusion_value(value, &shade_settings.nearest) &&
            exclusion_leaves_a_colour(&shade_settings.nearest, palette_entries))
            return -1;
        std::fprintf(stderr, "%s: --exclude: %s.\n", program_name, colour_option_problem());
        return 0;
    case option_palette:
        return read_palette_number_option(program_name, value, &shade_settings.palette_options);
    case option_six_bit:
        shade_settings.palette_options.six_bit = true;
        return -1;
    case option_to:
        if (read_target(value, &shade_settings.target))
            return -1;
        std::fprintf(stderr, "%s: --to: '%s' is not a colour RRGGBB of six hex digits.\n", program_name, value);
        return 0;
    default:
        if (read_format(value, &shade_settings.format))
            return -1;
        std::fprintf(stderr, "%s: --format: '%s' is not text, raw or palette-data.\n", program_name, value);
        return 0;
    }
}

int read_shademaps_command_line(int argc, char** argv, int* exit_status) {
    shade_settings = ShadeSettings{default_levels, PaletteColor{0, 0, 0}, ShadeFormat::text, nullptr,
                                   default_output_name, default_palette_read_options, default_nearest_rules};
    *exit_status = 1;
    begin_options();
    for (;;) {
        const int code = getopt_long(argc, argv, "+:", long_options, nullptr);
        if (code == -1)
            break;
        if (code < first_program_option) {
            *exit_status = end_options(program_name, help_text, code, argv);
            return 0;
        }
        if (!take_option_value(code, optarg))
            return 0;
    }
    const int names = argc - optind;
    if (names == 0) {
        std::fprintf(stderr, "%s: no palette file named (see --help).\n", program_name);
        return 0;
    }
    if (names > 2) {
        std::fprintf(stderr, "%s: %s: one name more than PALETTE and OUTPUT (see --help).\n", program_name,
                     argv[optind + 2]);
        return 0;
    }
    shade_settings.palette_name = argv[optind];
    if (names == 2)
        shade_settings.output_name = argv[optind + 1];
    return -1;
}
