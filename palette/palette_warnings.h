// What a palette reader let pass but the user should hear of (components a short file
// left to repeat, a palette that looks like 6-bit values): kept while the graphics screen
// is up, told once the text screen is back.
#pragma once

// Keeps a warning, a phrase without a full stop ("line 3: 'x' is not a number; ..."); the
// first few of a read are kept.
void note_palette_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void forget_palette_warnings();
int palette_warning_count();
const char* palette_warning(int i);
// Prints each as "<program>: <file name>: <warning>." on standard error, then forgets them.
void print_palette_warnings(const char* program, const char* file_name);
