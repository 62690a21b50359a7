#include "builder/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "builder/blend_table_builder.h"
#include "builder/builder_options.h"
#include "builder/run_sequence.h"
#include "colour/colour_options.h"
#include "options/command_options.h"
#include "palette/palette_options.h"

enum OptionCode : int {
    option_palette = first_program_option,
    option_six_bit,
    option_format,
    option_blend,
    option_ratio,
    option_linear,
    option_exclude,
    option_metric,
};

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
    {nullptr, 0, nullptr, 0},
};

void show_help() {
    show_usage();
    std::fputs("Options, before the two names (-- ends them):\n"
               "  --format=FORMAT    text (the default), raw (N x N bytes), c (a C header)\n"
               "                     or png (an N x N indexed picture)\n"
               "  --blend=MODE       mix (the default), add, subtract, multiply or screen\n"
               "  --ratio=P          P % of the row colour in a mix (1 to 99, default 50)\n"
               "  --linear           mix in linear light\n"
               "  --exclude=LIST     indexes never chosen, such as 0,224-255\n"
               "  --metric=METRIC    l1 (the default), rgb (squared differences) or lab (CIELAB)\n"
               PALETTE_OPTIONS_HELP
               "  --help             show this text and exit\n"
               "  --version          show the version and exit\n"
               "\n" PALETTE_FORMATS_HELP,
               stdout);
}

// The value's place in `names`, which ends with a null; -1 when it is none of them.
static int name_index(const char* value, const char* const* names) {
    for (int i = 0; names[i] != nullptr; ++i)
        if (std::strcmp(value, names[i]) == 0)
            return i;
    return -1;
}

// A whole number 1 to 99 in decimal digits alone.
static int read_ratio(const char* value, std::int16_t* ratio) {
    int number = 0;
    const char* digit = value;
    for (; *digit >= '0' && *digit <= '9' && number < 100; ++digit)
        number = number * 10 + (*digit - '0');
    if (digit == value || *digit != '\0' || number < 1 || number > 99)
        return 0;
    *ratio = static_cast<std::int16_t>(number);
    return -1;
}

// Takes the value of one option into builder_options; -1 when it is good, else 0 after
// the message.
static int take_option_value(int code, const char* name, const char* value) {
    static const char* const formats[] = {"text", "raw", "c", "png", nullptr};
    static const char* const modes[] = {"mix", "add", "subtract", "multiply", "screen", nullptr};
    BlendRules* rules = &builder_options.rules;
    switch (code) {
    case option_format:
        if (const int format = name_index(value, formats); format >= 0) {
            builder_options.format = static_cast<OutputFormat>(format);
            return -1;
        }
        std::fprintf(stderr, "glazemix: %s: '%s' is not text, raw, c or png.\n", name, value);
        return 0;
    case option_blend:
        if (const int mode = name_index(value, modes); mode >= 0) {
            rules->mode = static_cast<BlendMode>(mode);
            return -1;
        }
        std::fprintf(stderr, "glazemix: %s: '%s' is not mix, add, subtract, multiply or screen.\n", name, value);
        return 0;
    case option_ratio:
        if (read_ratio(value, &rules->ratio))
            return -1;
        std::fprintf(stderr, "glazemix: %s: '%s' is not a percentage 1 to 99.\n", name, value);
        return 0;
    case option_exclude:
        if (read_exclusion_value(value, &rules->nearest))
            return -1;
        break;
    case option_metric:
        if (read_metric_value(value, &rules->nearest.metric))
            return -1;
        break;
    }
    std::fprintf(stderr, "glazemix: %s: %s.\n", name, colour_option_problem());
    return 0;
}

// What the options mean together: -1 when they make sense, else 0 after the message.
static int check_options(bool ratio_given) {
    const BlendRules* rules = &builder_options.rules;
    if (rules->mode != blend_mix && (ratio_given || rules->linear)) {
        std::fprintf(stderr, "glazemix: %s: mixes only with --blend=mix.\n", ratio_given ? "--ratio" : "--linear");
        return 0;
    }
    if (!exclusion_leaves_a_colour(&rules->nearest, palette_entries)) {
        std::fprintf(stderr, "glazemix: --exclude: %s.\n", colour_option_problem());
        return 0;
    }
    return -1;
}

int read_command_line(int argc, char** argv, int* exit_status) {
    begin_options();
    source_palette_options = default_palette_read_options;
    builder_options = default_builder_options;
    bool ratio_given = false;
    for (;;) {
        int option_index = 0;
        const int code = getopt_long(argc, argv, "+:", long_options, &option_index);
        if (code == -1)
            break;
        if (code == option_help) {
            // The usage text first, as the program has always printed it.
            show_help();
            *exit_status = 0;
            return 0;
        }
        switch (code) {
        case option_palette:
            if (!read_palette_number_option("glazemix", optarg, &source_palette_options)) {
                *exit_status = 1;
                return 0;
            }
            break;
        case option_six_bit:
            source_palette_options.six_bit = true;
            break;
        case option_linear:
            builder_options.rules.linear = true;
            break;
        case option_format:
        case option_blend:
        case option_ratio:
        case option_exclude:
        case option_metric: {
            // Named in full in a message, even when given shortened ("--form").
            char name[16];
            std::snprintf(name, sizeof name, "--%s", long_options[option_index].name);
            if (!take_option_value(code, name, optarg)) {
                *exit_status = 1;
                return 0;
            }
            ratio_given = ratio_given || code == option_ratio;
            break;
        }
        default:
            *exit_status = end_options("glazemix", nullptr, code, argv);
            return 0;
        }
    }
    if (!check_options(ratio_given)) {
        *exit_status = 1;
        return 0;
    }
    // Names past the second are ignored, as they always were, but not in silence: a
    // late option would otherwise be taken for a name and quietly do nothing.
    if (argc - optind > 2) {
        std::fputs("glazemix:", stderr);
        for (int i = optind + 2; i < argc; ++i)
            std::fprintf(stderr, " %s", argv[i]);
        std::fputs(": ignored after the two file names.\n", stderr);
    }
    return optind;
}
