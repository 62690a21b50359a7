// What went wrong while loading the map files, told once the text screen is back.
#pragma once

// Keeps the first problem met in `file_name` (later ones in the same file follow from it).
void note_map_problem(const char* file_name, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// `file_name` could not be opened: notes why, from errno. A missing file is said to be
// missing from the current directory when that is where it was looked for by default.
void note_unopened_map_file(const char* file_name, bool default_name);
// True while a problem is noted and not yet reported.
bool map_problem_noted();
// Prints one line per file that had a problem, on standard error, and forgets them.
void report_map_problems();
