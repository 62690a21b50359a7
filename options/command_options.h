// What the programs' command lines share. Options are long ones only, read by
// getopt_long with "+:": they end at the first name (and at "--"), and a missing value
// is told apart from an unknown option. A mistake is one line on standard error.
#pragma once

// The codes of long options begin here, above every character getopt_long returns.
constexpr int first_option_code = 256;

// Readies getopt_long for a new argument list, with its own messages off.
void begin_options();
// After getopt_long returned ':' or '?' as `code`: says what was wrong in one line on
// standard error, "program: --bogus: unknown option (see --help)." and the like.
void tell_option_mistake(const char* program, int code, char** argv);
// "program 1.1.0" on standard output.
void show_version(const char* program);
