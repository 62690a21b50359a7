/*
 * Wraps getopt_long so that a program can take its options one at a time and have mistakes told in
 * one common form. next_option leaves the option in the CommandLine, where the take_ functions
 * find its value and the telling functions its name. The place reached in argv is not kept there
 * but in getopt_long's global optind, so only one command line can be read at a time, and the
 * names can be taken only after the options have run out.
 */
#include "options/command_options.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CommandLine begin_command_line(const char* program, int argc, char** argv, const option* options) {
    // Silences getopt_long's own messages, since tell_mistake writes them instead.
    opterr = 0;
    // 0, not 1: the C library then also forgets where it stood inside a word such as
    // "-xy", so that another reading in the same process starts afresh.
    optind = 0;
    return CommandLine{program, argc, argv, options, 0, nullptr, {}, {}};
}

// Tells the mistake getopt_long returned `code` for.
static void tell_mistake(const CommandLine* line, int code) {
    // For a long option optind has moved past the word by now. Inside a group such as "-xy" it may
    // not have, which is why an unknown short option is told from optopt instead.
    const char* given = line->argv[optind - 1];
    if (code == ':')
        std::fprintf(stderr, "%s: %s: needs a value.\n", line->program, given);
    // optopt holds the code of a long option given a value it does not take, or an
    // unknown short option, which may stand among others ("-xy").
    else if (optopt >= option_help)
        std::fprintf(stderr, "%s: %s: takes no value.\n", line->program, given);
    else if (optopt != 0)
        std::fprintf(stderr, "%s: -%c: unknown option (see --help).\n", line->program, optopt);
    else
        std::fprintf(stderr, "%s: %s: unknown option (see --help).\n", line->program, given);
}

// A mistake also returns true, so a loop over this has to look at line->code before it uses the
// value. Mistakes are not added to line->given.
bool next_option(CommandLine* line) {
    // getopt_long sets the index only when it matches a long option.
    int index = -1;
    // No "+" before the ":": getopt_long moves the names after the options as it reads
    // (unless POSIXLY_CORRECT asks for options first, as in every GNU program).
    const int code = getopt_long(line->argc, line->argv, ":", line->options, &index);
    if (code == -1)
        return false;
    line->value = optarg;
    if (code == ':' || code == '?') {
        tell_mistake(line, code);
        line->code = option_mistake;
        line->name[0] = '\0';
        return true;
    }
    line->code = code;
    // The name comes from the table, not from argv, so "--form raw" is recorded as "--format=raw".
    std::snprintf(line->name, sizeof line->name, "--%s", index >= 0 ? line->options[index].name : "");
    if (!line->given.empty())
        line->given += ' ';
    line->given += line->name;
    if (line->value != nullptr)
        line->given += std::string("=") + line->value;
    return true;
}

int end_options(const CommandLine* line, const char* help_text) {
    if (line->code == option_help) {
        std::fputs(help_text, stdout);
        return 0;
    }
    if (line->code == option_version) {
        std::printf("%s %s\n", line->program, GLAZEMIX_VERSION);
        return 0;
    }
    return 1;
}

bool tell_option_problem(const CommandLine* line, const char* why_format, ...) {
    std::fprintf(stderr, "%s: %s: ", line->program, line->name);
    std::va_list arguments;
    va_start(arguments, why_format);
    std::vfprintf(stderr, why_format, arguments);
    va_end(arguments);
    std::fputs(".\n", stderr);
    return false;
}

// Holds once next_option has returned false: until then getopt_long may still be moving names
// behind the options.
int first_name(const CommandLine*) {
    return optind;
}

int take_names(const CommandLine* line, int most, const char* after_what) {
    const int names = line->argc - optind;
    if (names <= most)
        return names;
    std::fputs(line->program, stderr);
    std::fputc(':', stderr);
    // With four names a b c d and `most` 2, this prints " c d" and 2 is returned.
    for (int i = optind + most; i < line->argc; ++i)
        std::fprintf(stderr, " %s", line->argv[i]);
    std::fprintf(stderr, ": ignored after %s.\n", after_what);
    return most;
}

bool read_number_at(const char** text, long highest, long* number) {
    const char* digit = *text;
    long value = 0;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        const int next = *digit - '0';
        if (value > (highest - next) / 10)
            return false;
        value = value * 10 + next;
    }
    // Both results are written only after this test, so a failure leaves the caller's text
    // position and number as they were.
    if (digit == *text)
        return false;
    *text = digit;
    *number = value;
    return true;
}

bool read_whole_number(const char* text, long lowest, long highest, long* number) {
    long value = 0;
    // `text` is this function's own copy of the pointer, moved past the digits. Anything left
    // there refuses the value, as in "12x", while leading zeros are accepted: "007" gives 7.
    if (!read_number_at(&text, highest, &value) || *text != '\0' || value < lowest)
        return false;
    *number = value;
    return true;
}

bool take_whole_number(const CommandLine* line, long lowest, long highest, long* number) {
    return read_whole_number(line->value, lowest, highest, number) ||
           tell_option_problem(line, "'%s' is not a whole number from %ld to %ld", line->value, lowest, highest);
}

// Unlike option names, values cannot be shortened. *value stays untouched when nothing matches.
bool match_value(const char* text, std::span<const NamedValue> choices, int* value) {
    for (const NamedValue& choice : choices)
        if (std::strcmp(text, choice.name) == 0) {
            *value = choice.value;
            return true;
        }
    return false;
}

const char* name_of(int value, std::span<const NamedValue> choices) {
    for (const NamedValue& choice : choices)
        if (choice.value == value)
            return choice.name;
    return "";
}

std::string not_one_of(const char* text, std::span<const NamedValue> choices) {
    std::string why = std::string("'") + text + "' is not ";
    // For the choices text, raw and png the separators are nothing, ", " and " or ", giving "text,
    // raw or png".
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0)
            why += i + 1 == choices.size() ? " or " : ", ";
        why += choices[i].name;
    }
    return why;
}

bool take_named_value(const CommandLine* line, std::span<const NamedValue> choices, int* value) {
    // The reason goes through "%s" because it contains the user's text, in which a % would
    // otherwise be taken as a format.
    return match_value(line->value, choices, value) ||
           tell_option_problem(line, "%s", not_one_of(line->value, choices).c_str());
}

bool refuse_given_options(const CommandLine* line, const bool* given, std::initializer_list<int> codes,
                          const char* why) {
    // The order of `codes` decides which option is told when several were given. Each code must be
    // at least first_program_option, or the index would be negative.
    for (const int code : codes) {
        if (!given[code - first_program_option])
            continue;
        // The name is looked up in the table because line->name holds the last option read, which
        // may be a different one.
        const option* named = line->options;
        while (named->name != nullptr && named->val != code)
            ++named;
        std::fprintf(stderr, "%s: --%s: %s.\n", line->program, named->name != nullptr ? named->name : "?", why);
        return false;
    }
    return true;
}
