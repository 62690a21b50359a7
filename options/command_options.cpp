#include "options/command_options.h"

#include <getopt.h>

#include <cstdio>

void begin_options() {
    opterr = 0;
    // 0, not 1: the C library then also forgets where it stood inside a word such as
    // "-xy", so that another reading in the same process starts afresh.
    optind = 0;
}

int end_options(const char* program, const char* help_text, int code, char** argv) {
    if (code == option_help) {
        std::fputs(help_text, stdout);
        return 0;
    }
    if (code == option_version) {
        std::printf("%s %s\n", program, GLAZEMIX_VERSION);
        return 0;
    }
    if (code == ':')
        std::fprintf(stderr, "%s: %s: needs a value.\n", program, argv[optind - 1]);
    // optopt holds the code of a long option given a value it does not take, or an
    // unknown short option, which may stand among others ("-xy").
    else if (optopt >= option_help)
        std::fprintf(stderr, "%s: %s: takes no value.\n", program, argv[optind - 1]);
    else if (optopt != 0)
        std::fprintf(stderr, "%s: -%c: unknown option (see --help).\n", program, optopt);
    else
        std::fprintf(stderr, "%s: %s: unknown option (see --help).\n", program, argv[optind - 1]);
    return 1;
}
