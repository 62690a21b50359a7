#include "builder/command_line.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "builder/run_sequence.h"
#include "cheader/c_header.h"
#include "colour/colour_options.h"
#include "colour/engine_rules.h"
#include "options/command_options.h"
#include "palette/palette_writers.h"

constexpr char program_name[] = "glazemix";

// Numbered from first_program_option, so a code minus that value indexes the table of options
// given. A new code goes before option_count_end, which sizes that table.
enum OptionCode : int {
    option_palette = first_program_option,
    option_six_bit,
    option_format,
    option_blend,
    option_ratio,
    option_linear,
    option_exclude,
    option_metric,
    option_report,
    option_report_picture,
    option_batch,
    option_name,
    option_free,
    option_suggest,
    option_preset,
    option_lump,
    option_compare,
    option_precision,
    option_count_end,
};

// How many options are the program's own, for a table of those given.
constexpr int program_option_count = static_cast<int>(option_count_end) - static_cast<int>(first_program_option);

// The table for getopt_long, ended by the row of nulls. The last column is the code that
// take_option switches on, so a new option needs its enumerator, a row here and a case there.
static const option long_options[] = {
    {"help", no_argument, nullptr, option_help},
    {"version", no_argument, nullptr, option_version},
    {"palette", required_argument, nullptr, option_palette},
    {"six-bit", no_argument, nullptr, option_six_bit},
    {"format", required_argument, nullptr, option_format},
    {"blend", required_argument, nullptr, option_blend},
    {"ratio", required_argument, nullptr, option_ratio},
    {"linear", no_argument, nullptr, option_linear},
    {"exclude", required_argument, nullptr, option_exclude},
    {"metric", required_argument, nullptr, option_metric},
    {"report", required_argument, nullptr, option_report},
    {"report-picture", required_argument, nullptr, option_report_picture},
    {"batch", no_argument, nullptr, option_batch},
    {"name", required_argument, nullptr, option_name},
    {"free", required_argument, nullptr, option_free},
    {"suggest", required_argument, nullptr, option_suggest},
    {"preset", required_argument, nullptr, option_preset},
    {"lump", required_argument, nullptr, option_lump},
    {"compare", required_argument, nullptr, option_compare},
    {"precision", required_argument, nullptr, option_precision},
    {nullptr, 0, nullptr, 0},
};

// The words --format takes, each with its enumerator as an int, which take_option casts back.
static const NamedValue formats[] = {
    {"text", static_cast<int>(OutputFormat::text)},
    {"raw", static_cast<int>(OutputFormat::raw)},
    {"c", static_cast<int>(OutputFormat::c)},
    {"png", static_cast<int>(OutputFormat::png)},
    {"wad", static_cast<int>(OutputFormat::wad)},
};

// TablePreset::none has no word: it is what stays when --preset is not given.
static const NamedValue presets[] = {
    {"boom", static_cast<int>(TablePreset::boom)},
};

static const NamedValue blend_modes[] = {
    {"mix", blend_mix},           {"add", blend_add},       {"subtract", blend_subtract},
    {"multiply", blend_multiply}, {"screen", blend_screen},
};

void show_help() {
    show_usage();
    std::fputs("Options, anywhere among the names (-- ends them):\n"
               "  --format=FORMAT    text (the default), raw (N x N bytes), c (a C header),\n"
               "                     png (an N x N indexed picture) or wad (a PWAD of the\n"
               "                     256 x 256 table in one lump, TRANMAP)\n"
               "  --name=NAME        with c: the arrays' name (default: from OUTPUT's name)\n"
               "  --blend=MODE       mix (the default), add, subtract, multiply or screen\n"
               "  --ratio=P          P % of the row colour in a mix (1 to 99, default 50)\n"
               "  --linear           mix in linear light\n"
               "  --exclude=LIST     indexes never chosen, such as 0,224-255\n"
               "  --metric=METRIC    l1 (the default), rgb (squared differences), lab (CIELAB),\n"
               "                     oklab or ciede2000 (CIE's colour difference of 2000)\n"
               "  --report=FILE      how far each cell's colour lies from its blend (CIEDE2000),\n"
               "                     at either --precision and with --preset=boom:\n"
               "                     JSON when FILE ends in .json, else text\n"
               "  --report-picture=FILE.png  the error of every cell as a PNG picture\n"
               "  --free=LIST        entries whose colours --suggest may change, such as 200-255\n"
               "  --suggest=FILE     new colours for the --free entries that lower the report's mean\n"
               "                     error; the whole palette to FILE (.gpl GIMP, .pal JASC-PAL,\n"
               "                     .hex hex, else the own text format), its table to OUTPUT;\n"
               "                     not with --preset=boom\n"
               "  --preset=boom      the translucency map of the Boom family's engines (TRANMAP),\n"
               "                     byte for byte: --ratio=P is then the engine's translucency\n"
               "                     percentage, the share of the colour drawn over (default 66)\n"
               "  --lump=NAME        the lump of --format=wad, or of a WAD --compare reads\n"
               "  --compare=FILE     compare the table with FILE: a WAD, a palette data file,\n"
               "                     a text table or raw bytes\n"
               PRECISION_OPTION_HELP
               PALETTE_OPTIONS_HELP
               "  --batch            for make and scripts: no key read, no window, nothing on\n"
               "                     standard output; status 0 once OUTPUT is written, else 1\n"
               "  --help             show this text and exit\n"
               "  --version          show the version and exit\n"
               "\n" PALETTE_FORMATS_HELP,
               stdout);
}

// Takes the option just read into *command: false after the message when its value is
// not one it takes.
static bool take_option(const CommandLine* line, BuilderCommand* command) {
    BlendRules* rules = &command->options.rules;
    int named = 0;
    long number = 0;
    // A case that stores a plain value overwrites what an earlier use of the same option left, so
    // --ratio=30 --ratio=40 gives 40; --free adds to its set instead.
    switch (line->code) {
    case option_palette:
        return take_palette_number(line, &command->palette);
    case option_six_bit:
        command->palette.six_bit = true;
        return true;
    case option_format:
        if (!take_named_value(line, formats, &named))
            return false;
        command->options.format = static_cast<OutputFormat>(named);
        return true;
    case option_blend:
        if (!take_named_value(line, blend_modes, &named))
            return false;
        rules->mode = static_cast<BlendMode>(named);
        return true;
    case option_ratio:
        // The range keeps some of both colours in the result, and lets the number fit the 16-bit
        // ratio without loss.
        if (!take_whole_number(line, 1, 99, &number))
            return false;
        rules->ratio = static_cast<std::int16_t>(number);
        return true;
    case option_linear:
        rules->linear = true;
        return true;
    case option_report:
        command->options.report_name = line->value;
        return true;
    case option_report_picture:
        command->options.picture_name = line->value;
        return true;
    case option_free: {
        // The same lists as --exclude takes, read the same way.
        NearestRules listed = {metric_l1, {}};
        // Read into a rule set of its own, so that the real exclusions stay as they are; only its
        // excluded list is used afterwards.
        if (!read_exclusion_value(line->value, &listed))
            return tell_option_problem(line, "%s", colour_option_problem());
        // Added to the entries already marked: --free=1-3 --free=7 leaves 1, 2, 3 and 7 free.
        for (int i = 0; i < palette_entries; ++i)
            command->options.free[i] = command->options.free[i] || listed.excluded[i];
        return true;
    }
    case option_suggest: {
        PaletteFileKind kind{};
        // The kind is looked up only to refuse an unsuitable name before any work is done; the
        // value itself is dropped, and just the name is kept.
        if (!palette_kind_of_name(line->value, &kind))
            return tell_option_problem(line, "'%s' names a kind of file that holds no text palette; name a .gpl, .pal, "
                                             ".hex or other text file", line->value);
        command->options.suggestion_name = line->value;
        return true;
    }
    case option_exclude:
        // The message is reached only when reading the list fails; a list that was read returns
        // true at once.
        return read_exclusion_value(line->value, &rules->nearest) || tell_option_problem(line, "%s", colour_option_problem());
    case option_metric:
        return read_metric_value(line->value, &rules->nearest.metric) ||
               tell_option_problem(line, "%s", colour_option_problem());
    case option_batch:
        command->batch = true;
        return true;
    case option_name:
        // An empty string means that the name can be used. The string lives until the end of the
        // if statement, so c_str() stays valid for the message.
        if (const std::string problem = c_name_problem(line->value); !problem.empty())
            return tell_option_problem(line, "%s", problem.c_str());
        command->options.c_name = line->value;
        return true;
    case option_preset:
        if (!take_named_value(line, presets, &named))
            return false;
        command->options.preset = static_cast<TablePreset>(named);
        return true;
    case option_lump:
        // The name goes into the command's own array, whose empty default check_options takes to
        // mean that --lump was not given.
        return read_lump_name(line->value, command->options.lump_name) ||
               tell_option_problem(line, "'%s' is not a lump name of 1 to 8 of A-Z, 0-9, [, ], - and _", line->value);
    case option_compare:
        command->options.compare_name = line->value;
        return true;
    case option_precision:
        if (!take_named_value(line, precision_values, &named))
            return false;
        // One value sets two flags, since the palette must be read at the same precision as its
        // colours are compared. A value other than 8 clears both, so the last --precision given
        // decides.
        command->palette.eight_bit = named == 8;
        rules->nearest.eight_bit = named == 8;
        return true;
    }
    // A code without a case above ends the run as a refused value does.
    return false;
}

// What the options mean together: true when they make sense, else false after the message.
static bool check_options(const CommandLine* line, BuilderCommand* command, bool ratio_given, const bool* given) {
    BlendRules* rules = &command->options.rules;
    if (command->options.lump_name[0] != '\0' && command->options.format != OutputFormat::wad &&
        command->options.compare_name == nullptr) {
        std::fprintf(stderr, "%s: --lump: names the lump of --format=wad or of --compare, neither of which is given.\n",
                     program_name);
        return false;
    }
    if (command->options.preset == TablePreset::boom) {
        if (!rules->nearest.eight_bit &&
            !refuse_given_options(line, given, {option_precision}, "--preset=boom computes in 8 bits, as the engines do"))
            return false;
        // The options its own rule leaves no room for.
        if (!refuse_given_options(line, given, {option_blend, option_linear, option_exclude, option_metric},
                                  "--preset=boom has the engines' own rule, which it would change"))
            return false;
        if (!refuse_given_options(line, given, {option_free, option_suggest},
                                  "suggests colours for the blend rules, not for --preset=boom's"))
            return false;
        if (!ratio_given)
            rules->ratio = boom_default_percent;
        // The engines compute in 8 bits a component, on all 256 colours of a PLAYPAL.
        command->palette.eight_bit = true;
        return true;
    }
    if (rules->mode != blend_mix && (ratio_given || rules->linear)) {
        std::fprintf(stderr, "%s: %s: mixes only with --blend=mix.\n", program_name, ratio_given ? "--ratio" : "--linear");
        return false;
    }
    if (command->options.c_name != nullptr && command->options.format != OutputFormat::c) {
        std::fprintf(stderr, "%s: --name: names the arrays of --format=c only.\n", program_name);
        return false;
    }
    if (!exclusion_leaves_a_colour(&rules->nearest, palette_entries)) {
        std::fprintf(stderr, "%s: --exclude: %s.\n", program_name, colour_option_problem());
        return false;
    }
    const bool any_free = std::find(std::begin(command->options.free), std::end(command->options.free), true) !=
                          std::end(command->options.free);
    if (any_free != (command->options.suggestion_name != nullptr)) {
        std::fprintf(stderr, "%s: %s.\n", program_name,
                     any_free ? "--free: names the entries for --suggest=FILE, which is not given"
                              : "--suggest: needs --free=LIST, the entries whose colours may change");
        return false;
    }
    return true;
}

// A result of 0 tells the caller to end with *exit_status. That is set to 1 before the first
// option is read, so a refusal only has to return; --help and the options handed to end_options
// replace it.
int read_command_line(int argc, char** argv, BuilderCommand* command, int* exit_status) {
    *command = BuilderCommand{default_builder_options, default_palette_read_options, false, {}};
    CommandLine line = begin_command_line(program_name, argc, argv, long_options);
    bool ratio_given = false;
    bool given[program_option_count] = {};
    *exit_status = 1;
    // Options take effect in the order given, so a bad value before --help is refused first, while
    // nothing after --help is looked at.
    while (next_option(&line)) {
        if (line.code == option_help) {
            // The usage text first, as the program has always printed it.
            show_help();
            *exit_status = 0;
            return 0;
        }
        // The remaining shared options get their exit status from end_options. Leaving here also
        // keeps the index into given below from turning negative.
        if (line.code < first_program_option) {
            *exit_status = end_options(&line, "");
            return 0;
        }
        if (!take_option(&line, command))
            return 0;
        // Marked only once the value has been accepted; check_options relies on these marks where
        // a stored value equals its default.
        ratio_given = ratio_given || line.code == option_ratio;
        given[line.code - first_program_option] = true;
    }
    if (!check_options(&line, command, ratio_given, given))
        return 0;
    // Names past the second are ignored, as they always were, but not in silence.
    take_names(&line, 2, "the two file names");
    // Copied into the command's own string, since line ends with this function.
    command->options_given = line.given;
    return first_name(&line);
}
