// C headers that hold a table (a blend table, shade maps) and its palette as arrays, for
// an engine to include: `static const unsigned char NAME[ROWS][COLUMNS]` and
// `NAME_palette[COLOURS][3]`, the colours in 8 bits as the screen shows them, under a
// comment that names the palette and the options, and a guard of no reserved form. The
// arrays' names compile beside the C library and POSIX, in C and C++.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Why `name`, given for the arrays (--name), cannot be used; "" when it can. It must be
// a C identifier of letters, digits and single underscores between them, beginning with
// a letter, and neither a keyword nor a name the C library or POSIX declares or keeps.
std::string c_name_problem(const char* name);

// The arrays' name made from an output file's name: its name without folders and without
// its last extension, letters and digits kept, every run of other characters one
// underscore, none at either end ("out/vga-blend.h" gives vga_blend); `fallback` when
// nothing is left. "table_" comes before a name that begins with a digit or has a form
// the C library keeps for itself ("256.h" gives table_256, "EGA.h" table_EGA), "_table"
// after a keyword or a name it declares ("int.h" gives int_table, "stdout.h"
// stdout_table).
std::string c_array_name(const char* output_name, const char* fallback);

struct CHeader {
    const char* program;       // the program that made it, whose name begins the guard
    const char* name;          // the arrays' name
    const char* summary;       // the comment's first words: "Blend table of 3 colours"
    const char* palette_name;  // the palette file, as given
    const char* options;       // the options given, as one line
    const char* meaning;       // what an entry is, a sentence of the comment
    const std::uint8_t* entries;  // rows x columns, row after row
    int rows;
    int columns;
    const std::uint8_t* palette;  // `colours` colours, red, green and blue in 8 bits
    int colours;
};

// Writes the header: true when written, false when a write failed (errno tells why).
bool write_c_header(std::FILE* stream, const CHeader* header);
