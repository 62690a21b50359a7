// What the programs' command lines share. Options are long ones only, read by
// getopt_long with "+:": they end at the first name (and at "--"), and a missing value
// is told apart from an unknown option. --help and --version go to standard output with
// exit status 0; a mistake is one line on standard error, with exit status 1.
#pragma once

// Codes of the options every program has, above every character getopt_long returns,
// and where the codes of a program's own options begin.
enum SharedOptionCode : int {
    option_help = 256,
    option_version,
    first_program_option,
};

// Readies getopt_long for a new argument list, with its own messages off.
void begin_options();

// For a `code` from getopt_long that is none of the program's own options: --help
// prints `help_text`, --version "program 1.1.0"; anything else is a mistake, told as
// "program: --bogus: unknown option (see --help)." and the like. Returns the exit status.
int end_options(const char* program, const char* help_text, int code, char** argv);
