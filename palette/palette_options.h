// How a palette file is read: what the programs' --palette and --six-bit options choose,
// with the checks of --palette's value and the lines --help shows for both.
#pragma once

#include <cstdint>

struct PaletteReadOptions {
    // Which palette of a file that holds several (raw palettes one after another), from 0.
    std::int16_t palette_number;
    // A text palette's components are 0-63 DAC values, taken as they are, not divided by 4.
    bool six_bit;
};

constexpr PaletteReadOptions default_palette_read_options{0, false};

// The value of --palette: a number from 0 to 32767 into options->palette_number. -1 when
// it is one; 0 after one line on standard error: "<program>: --palette: 'x' is not ...".
int read_palette_number_option(const char* program, const char* value, PaletteReadOptions* options);

// The --help lines of the two options, and the table of the palette formats read.
extern const char palette_options_help[];
extern const char palette_formats_help[];
