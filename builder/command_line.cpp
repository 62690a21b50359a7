#include "builder/command_line.h"

#include <getopt.h>

#include <cstdio>

#include "builder/blend_table_builder.h"
#include "builder/run_sequence.h"
#include "palette/palette_options.h"

enum OptionCode : int {
    option_help = 256,
    option_version,
    option_palette,
    option_six_bit,
};

static const option long_options[] = {
    {"help", no_argument, nullptr, option_help},
    {"version", no_argument, nullptr, option_version},
    {"palette", required_argument, nullptr, option_palette},
    {"six-bit", no_argument, nullptr, option_six_bit},
    {nullptr, 0, nullptr, 0},
};

void show_help() {
    show_usage();
    std::fputs("Options, before the two names (-- ends them):\n"
               "  --help             show this text and exit\n"
               "  --version          show the version and exit\n",
               stdout);
    std::fputs(PALETTE_OPTIONS_HELP "\n" PALETTE_FORMATS_HELP, stdout);
}

int read_command_line(int argc, char** argv, int* exit_status) {
    // "+": the options end at the first name, so that what follows the names is never
    // taken for an option. ":": a missing value is told apart from an unknown option.
    opterr = 0;
    optind = 1;
    source_palette_options = default_palette_read_options;
    for (;;) {
        const int code = getopt_long(argc, argv, "+:", long_options, nullptr);
        if (code == -1)
            break;
        switch (code) {
        case option_help:
            show_help();
            *exit_status = 0;
            return 0;
        case option_version:
            std::printf("glazemix %s\n", GLAZEMIX_VERSION);
            *exit_status = 0;
            return 0;
        case option_palette:
            if (!read_palette_number_option("glazemix", optarg, &source_palette_options)) {
                *exit_status = 1;
                return 0;
            }
            break;
        case option_six_bit:
            source_palette_options.six_bit = true;
            break;
        case ':':
            std::fprintf(stderr, "glazemix: %s: needs a value.\n", argv[optind - 1]);
            *exit_status = 1;
            return 0;
        default:
            // optopt holds the code of a long option given a value it does not take, or an
            // unknown short option, which may stand among others ("-xy").
            if (optopt >= option_help)
                std::fprintf(stderr, "glazemix: %s: takes no value.\n", argv[optind - 1]);
            else if (optopt != 0)
                std::fprintf(stderr, "glazemix: -%c: unknown option (see --help).\n", optopt);
            else
                std::fprintf(stderr, "glazemix: %s: unknown option (see --help).\n", argv[optind - 1]);
            *exit_status = 1;
            return 0;
        }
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
