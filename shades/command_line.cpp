#include "shades/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cheader/c_header.h"
#include "colour/colour_options.h"
#include "colour/engine_rules.h"
#include "options/command_options.h"
#include "palette/palette_bytes.h"
#include "palette/palette_options.h"

// Heads the messages printed here and is handed to begin_command_line. The run's other messages
// spell the same name out themselves, so a new name must be changed there too.
constexpr char program_name[] = "shademaps";

// 32 maps fading to black, in the file mapview reads, in the current directory.
constexpr std::int16_t default_levels = 32;
constexpr char default_output_name[] = "PALETTE.MAP";

// The program's codes start at first_program_option, so any code below it belongs to the shared
// options. They must stay consecutive with option_count_end last, since each code less
// first_program_option is an index into the table of given options: option_levels is 0,
// option_precision 13, and the table has 14 places.
enum OptionCode : int {
    option_levels = first_program_option,
    option_to,
    option_format,
    option_palette,
    option_six_bit,
    option_metric,
    option_exclude,
    option_report,
    option_report_picture,
    option_name,
    option_preset,
    option_lump,
    option_compare,
    option_precision,
    option_count_end,
};

// How many options are the program's own, for a table of those given.
constexpr int program_option_count = static_cast<int>(option_count_end) - static_cast<int>(first_program_option);

// The row of nulls marks the end, as no length is passed along with the table. A new option needs
// a code in OptionCode, a row here, a case in take_option and a line in help_text.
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
    {"report", required_argument, nullptr, option_report},
    {"report-picture", required_argument, nullptr, option_report_picture},
    {"name", required_argument, nullptr, option_name},
    {"preset", required_argument, nullptr, option_preset},
    {"lump", required_argument, nullptr, option_lump},
    {"compare", required_argument, nullptr, option_compare},
    {"precision", required_argument, nullptr, option_precision},
    {nullptr, 0, nullptr, 0},
};

static const char help_text[] =
    "Usage: shademaps [OPTION]... PALETTE [OUTPUT]\n"
    "Makes the shade maps of PALETTE, a palette file as glazemix reads it: map k of M\n"
    "gives every colour the palette index nearest to the colour faded k/M of the way\n"
    "to the target, map 0 the colours themselves. Writes them to OUTPUT (default\n"
    "PALETTE.MAP in the current directory).\n"
    "\n"
    "Options, anywhere among the names (-- ends them):\n"
    "  --levels=M         make M maps, 1 to 256 (default 32)\n"
    "  --to=RRGGBB        fade to this colour, in 8-bit hex (default 000000, black)\n"
    "  --format=FORMAT    text (default): the PALETTE.MAP that mapview reads\n"
    "                     raw: M x 256 bytes, map after map\n"
    "                     palette-data: the palette, the map count, the maps and the\n"
    "                     50 % blend table as glazemix makes it by default, in bytes\n"
    "                     c: a C header of the maps, NAME[M][256], and the palette\n"
    "                     wad: a PWAD of the raw maps in one lump, COLORMAP\n"
    "  --name=NAME        with c: the arrays' name (default: from OUTPUT's name)\n"
    "  --metric=METRIC    l1 (the default), rgb (squared differences), lab (CIELAB),\n"
    "                     oklab or ciede2000 (CIE's colour difference of 2000)\n"
    "  --exclude=LIST     indexes never chosen by a fade, such as 0,224-255\n"
    "  --report=FILE      how far each entry's colour lies from its fade (CIEDE2000),\n"
    "                     at either --precision and with --preset=doom:\n"
    "                     JSON when FILE ends in .json, else text\n"
    "  --report-picture=FILE.png  the error of every entry as a PNG picture, a map a row\n"
    "  --preset=doom      the 34 maps of a Doom COLORMAP, byte for byte: 32 light levels\n"
    "                     fading to black (or --to), the invulnerability map, and one\n"
    "                     of the dark colour\n"
    "  --lump=NAME        the lump of --format=wad, or of a WAD --compare reads\n"
    "  --compare=FILE     compare the maps with FILE: a WAD, a palette data file, a\n"
    "                     shade map file or raw maps\n"
    PRECISION_OPTION_HELP
    PALETTE_OPTIONS_HELP
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    PALETTE_FORMATS_HELP;

// RRGGBB in 8-bit hex, with an optional "#" before it as a hex palette allows: in DAC
// units as the palette readers give colours, and as it stands in 8 bits.
static bool read_target(const char* text, PaletteColor* target, PaletteColor* in_8_bits) {
    // One "#" is skipped, no more: "##12345" becomes "#12345", which has six characters but fails
    // the digit test.
    if (*text == '#')
        ++text;
    // Both tests come before strtoul, which by itself would accept leading spaces, a sign, an "0x"
    // or trailing text. With them exactly six hex digits remain, so the value fits in 24 bits.
    if (std::strlen(text) != 6 || std::strspn(text, "0123456789abcdefABCDEF") != 6)
        return false;
    // For FF8000 the shifts give FF, FF80 and FF8000; the casts to 8 bits below keep the low byte
    // of each, so red is FF, green 80 and blue 00.
    const unsigned long rgb = std::strtoul(text, nullptr, 16);
    *target = PaletteColor{to_dac_units(rgb >> 16), to_dac_units(rgb >> 8), to_dac_units(rgb)};
    *in_8_bits = PaletteColor{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                              static_cast<std::uint8_t>(rgb)};
    return true;
}

// Read in both directions: from name to value for --format, and from value back to name in the
// message about a missing OUTPUT. Each ShadeFormat therefore needs its row.
static const NamedValue formats[] = {
    {"text", static_cast<int>(ShadeFormat::text)},
    {"raw", static_cast<int>(ShadeFormat::raw)},
    {"palette-data", static_cast<int>(ShadeFormat::palette_data)},
    {"c", static_cast<int>(ShadeFormat::c)},
    {"wad", static_cast<int>(ShadeFormat::wad)},
};

// ShadePreset::none has no row, so it cannot be asked for by name and stands only for the option
// not being given.
static const NamedValue presets[] = {
    {"doom", static_cast<int>(ShadePreset::doom)},
};

// Takes the option just read into *settings: false after the message when its value is
// not one it takes.
static bool take_option(const CommandLine* line, ShadeSettings* settings) {
    // These hold a value until it has been accepted, so a refused number or name leaves its
    // setting as it was.
    long number = 0;
    int named = 0;
    switch (line->code) {
    case option_levels:
        // The range is checked before the cast, and its upper end, 256, fits in 16 bits, so the
        // cast loses nothing.
        if (!take_whole_number(line, 1, largest_level_count, &number))
            return false;
        settings->levels = static_cast<std::int16_t>(number);
        return true;
    case option_metric:
        // The right side runs only when the value is refused: it prints the reason the colour code
        // noted, and its result becomes this function's.
        return read_metric_value(line->value, &settings->nearest.metric) ||
               tell_option_problem(line, "%s", colour_option_problem());
    case option_exclude:
        // The palette is not read yet, so this only makes sure that one of all 256 indexes
        // remains. The run asks again with the palette's real colour count: --exclude=0-15 passes
        // here but leaves nothing of a 16-colour palette.
        return (read_exclusion_value(line->value, &settings->nearest) &&
                exclusion_leaves_a_colour(&settings->nearest, palette_entries)) ||
               tell_option_problem(line, "%s", colour_option_problem());
    case option_palette:
        return take_palette_number(line, &settings->palette_options);
    case option_six_bit:
        settings->palette_options.six_bit = true;
        return true;
    case option_report:
        // Only the pointer is kept, here and for the other names, so the argument strings must
        // outlive the settings.
        settings->report_name = line->value;
        return true;
    case option_report_picture:
        settings->picture_name = line->value;
        return true;
    case option_to:
        // The text is kept for the message about a target no colour comes near. Being non-null, it
        // also marks the target as asked for: --to=000000 gets that check, while the same black by
        // default does not.
        settings->target_given = line->value;
        return read_target(line->value, &settings->target, &settings->target_in_8_bits) ||
               tell_option_problem(line, "'%s' is not a colour RRGGBB of six hex digits", line->value);
    case option_name:
        // The string is declared in the if itself so that it is still alive when c_str() is
        // printed.
        if (const std::string problem = c_name_problem(line->value); !problem.empty())
            return tell_option_problem(line, "%s", problem.c_str());
        settings->c_name = line->value;
        return true;
    case option_format:
        if (!take_named_value(line, formats, &named))
            return false;
        settings->format = static_cast<ShadeFormat>(named);
        return true;
    case option_preset:
        if (!take_named_value(line, presets, &named))
            return false;
        settings->preset = static_cast<ShadePreset>(named);
        return true;
    case option_lump:
        return read_lump_name(line->value, settings->lump_name) ||
               tell_option_problem(line, "'%s' is not a lump name of 1 to 8 of A-Z, 0-9, [, ], - and _", line->value);
    case option_compare:
        settings->compare_name = line->value;
        return true;
    case option_precision:
        if (!take_named_value(line, precision_values, &named))
            return false;
        // Both flags are set together so that the palette is read in the same units in which
        // nearest colours are judged. Any other accepted value clears both, so the last
        // --precision given decides.
        settings->palette_options.eight_bit = named == 8;
        settings->nearest.eight_bit = named == 8;
        return true;
    }
    // Reached only by a code that has no case above; the run then ends with status 1 and no
    // message.
    return false;
}

// What the options mean together: true when they make sense, else false after the message.
static bool check_options(const CommandLine* line, ShadeSettings* settings, const bool* given) {
    if (settings->lump_name[0] != '\0' && settings->format != ShadeFormat::wad && settings->compare_name == nullptr) {
        std::fprintf(stderr, "%s: --lump: names the lump of --format=wad or of --compare, neither of which is given.\n",
                     program_name);
        return false;
    }
    if (settings->preset != ShadePreset::doom)
        return true;
    if (!settings->nearest.eight_bit &&
        !refuse_given_options(line, given, {option_precision}, "--preset=doom computes in 8 bits, as the data build does"))
        return false;
    // The options its own maps leave no room for.
    if (!refuse_given_options(line, given,
                              {option_levels, option_metric, option_exclude},
                              "--preset=doom makes the 34 maps of a COLORMAP by its own rule"))
        return false;
    settings->levels = doom_colormap_maps;
    // The data build computes in 8 bits a component, on all 256 colours of a PLAYPAL.
    settings->palette_options.eight_bit = true;
    return true;
}

// The initial values are matched to ShadeSettings by position, so a field added there needs its
// value at the same place here. The status starts at 1, so each plain return of false counts as a
// mistake; only end_options puts another value in its place.
bool read_shademaps_command_line(int argc, char** argv, ShadeSettings* settings, int* exit_status) {
    *settings = ShadeSettings{default_levels, PaletteColor{0, 0, 0}, nullptr, ShadeFormat::text, nullptr,
                              default_output_name, default_palette_read_options, default_nearest_rules, nullptr, nullptr,
                              nullptr,     {},  PaletteColor{0, 0, 0}, ShadePreset::none, "", nullptr};
    *exit_status = 1;
    bool given[program_option_count] = {};
    CommandLine line = begin_command_line(program_name, argc, argv, long_options);
    while (next_option(&line)) {
        // Options take effect in the order written: --help before a bad --levels=0 shows the help,
        // after it the mistake is told first.
        if (line.code < first_program_option) {
            *exit_status = end_options(&line, help_text);
            return false;
        }
        if (!take_option(&line, settings))
            return false;
        // Set only once the value is accepted. Codes below first_program_option have already
        // returned, so the index cannot be negative.
        given[line.code - first_program_option] = true;
    }
    if (!check_options(&line, settings, given))
        return false;
    // Checked here and not in the doom part of check_options, so it holds with or without a
    // preset.
    if (settings->c_name != nullptr && settings->format != ShadeFormat::c) {
        std::fprintf(stderr, "%s: --name: names the arrays of --format=c only.\n", program_name);
        return false;
    }
    const int names = take_names(&line, 2, "the two file names");
    // Copied after the loop, when the record of the options is complete.
    settings->options_given = line.given;
    if (names == 0) {
        std::fprintf(stderr, "%s: no palette file named (see --help).\n", program_name);
        return false;
    }
    // The default name is the text file mapview reads: binary maps under it would be
    // taken for a broken one.
    if (names == 1 && settings->format != ShadeFormat::text) {
        std::fprintf(stderr, "%s: --format: %s needs OUTPUT named; only text goes to %s by default.\n", program_name,
                     name_of(static_cast<int>(settings->format), formats), default_output_name);
        return false;
    }
    // Looked up only after the count is known to be at least 1; the second name, when there is
    // one, stands directly after the first.
    settings->palette_name = argv[first_name(&line)];
    if (names == 2)
        settings->output_name = argv[first_name(&line) + 1];
    // The status is still 1 here and means nothing on success; the caller reads it only after
    // false.
    return true;
}
