// What the programs' command lines share, so that the three read and answer alike.
// Options are long ones only, written --name=value or --name value, and may stand
// anywhere among the names, which keep their order ("glazemix pal.txt --format=raw
// out.raw"); "--" ends them, so that a name may begin with "-". --help and --version go
// to standard output with exit status 0; a mistake is one line on standard error,
// "program: --option: why.", with exit status 1; names beyond those a program takes are
// ignored, with one line saying so.
//
// A program reads its options with a loop over next_option, taking each value with the
// shared readers below (whole numbers, names from a list), and then its names.
#pragma once

#include <getopt.h>

#include <initializer_list>
#include <span>
#include <string>

// Codes of what next_option finds besides a program's own options, above every
// character getopt_long returns, and where the codes of a program's own options begin.
enum SharedOptionCode : int {
    option_mistake = 256,  // a mistake, told already
    option_help,
    option_version,
    first_program_option,
};

// A program's command line as it is read.
struct CommandLine {
    const char* program;    // the program's name, which begins every message
    int argc;
    char** argv;
    const option* options;  // getopt_long's table, with --help and --version, ended by a zero entry

    // The option next_option found last.
    int code;
    const char* value;  // nullptr for an option that takes none
    char name[32];      // "--format": in full, even when given shortened ("--form")

    // The options found so far, each as --name or --name=value, one blank between them:
    // what a file may say it was made with.
    std::string given;
};

// Begins the reading of a command line, afresh even when another was read before in the
// same process.
CommandLine begin_command_line(const char* program, int argc, char** argv, const option* options);

// Reads the next option into line->code, value and name: true when one was found, false
// when the options have all been read. A mistake (an unknown option, a missing value, a
// value for an option that takes none) is told, with code option_mistake.
bool next_option(CommandLine* line);

// For a shared code: --help prints `help_text`, --version "program 1.1.0", both on
// standard output. Returns the exit status: 0, or 1 after a mistake.
int end_options(const CommandLine* line, const char* help_text);

// Tells a problem with the option just read: "program: --option: <why>." on standard
// error. Returns false, for the caller to pass on.
bool tell_option_problem(const CommandLine* line, const char* why_format, ...) __attribute__((format(printf, 2, 3)));

// Of options that do not go together: the first of `codes` that `given` marks (entry
// code - first_program_option) is told as "program: --name: <why>.", and false returned;
// else true.
bool refuse_given_options(const CommandLine* line, const bool* given, std::initializer_list<int> codes,
                          const char* why);

// The names, once next_option has returned false: how many there are, at most `most`,
// in argv from first_name(line) on. Names beyond `most` are ignored with one line,
// "program: a b: ignored after <after_what>.".
int take_names(const CommandLine* line, int most, const char* after_what);
int first_name(const CommandLine* line);

// The number parser every option with a number uses: decimal digits alone, with no sign
// or blank, making a whole number from `lowest` to `highest`.
bool read_whole_number(const char* text, long lowest, long highest, long* number);
// The digits at *text, a number of at most `highest`, for a value that holds several
// (a list of indexes): true with *text moved past them; false when there is no digit
// or the number goes beyond `highest`.
bool read_number_at(const char** text, long highest, long* number);
// The value of the option just read as a whole number from lowest to highest; else told
// ("'0' is not a whole number from 1 to 99").
bool take_whole_number(const CommandLine* line, long lowest, long highest, long* number);

// The value matcher every option with named values uses: a name and what it stands for.
struct NamedValue {
    const char* name;
    int value;
};
// What `text` stands for among `choices`, exactly as written: true with it in *value.
bool match_value(const char* text, std::span<const NamedValue> choices, int* value);
// The name of `value` among `choices`; "" when it has none.
const char* name_of(int value, std::span<const NamedValue> choices);
// Why `text` is none of them: "'jpeg' is not text, raw, c or png".
std::string not_one_of(const char* text, std::span<const NamedValue> choices);
// The value of the option just read as one of `choices`; else told.
bool take_named_value(const CommandLine* line, std::span<const NamedValue> choices, int* value);
