// How a palette file is read: what the programs' --palette and --six-bit options choose,
// with the checks of --palette's value and the lines --help shows for both.
#pragma once

#include <cstdint>

#include "options/command_options.h"

struct PaletteReadOptions {
    // Which palette of a file that holds several (raw palettes one after another, the
    // PLAYPAL lump of a WAD), from 0.
    std::int16_t palette_number;
    // A text palette's components are 0-63 DAC values, taken as they are, not divided by 4.
    bool six_bit;
    // The colours in 8 bits a component as the file gives them (6-bit values as the DAC
    // shows them in 8 bits), not in DAC units.
    bool eight_bit;
};

constexpr PaletteReadOptions default_palette_read_options{0, false, false};

// The values of --precision: 6, the default, colours in DAC units as a VGA shows them;
// 8, colours in 8 bits a component as the file gives them.
inline constexpr NamedValue precision_values[] = {{"6", 6}, {"8", 8}};
#define PRECISION_OPTION_HELP \
    "  --precision=BITS   6 (the default): every colour in DAC units, as a VGA shows it;\n" \
    "                     8: in 8 bits as the file gives it, every rule on 8-bit values\n"

// The value of --palette, just read: a whole number from 0 to 32767 into
// options->palette_number; else false after the option's message.
bool take_palette_number(const CommandLine* line, PaletteReadOptions* options);

// The --help lines of the two options, and the table of the palette formats read: string
// literals, so that a program's help text takes them in as it stands.
#define PALETTE_OPTIONS_HELP \
    "  --palette=K        read palette K (from 0) of a file of several raw palettes or of\n" \
    "                     a WAD's PLAYPAL\n" \
    "  --six-bit          the components of a text palette are 0-63 DAC values\n"

#define PALETTE_FORMATS_HELP \
    "Palette formats, recognised by their content:\n" \
    "  own format         the colour count N, then red, green and blue of each colour, 0-255\n" \
    "  JASC-PAL           'JASC-PAL', '0100', the count, then lines of 'R G B'\n" \
    "  GIMP               'GIMP Palette', then lines of 'R G B name' ('R G B A name' after\n" \
    "                     'Channels: RGBA')\n" \
    "  hex list           one RRGGBB a line, '#' before it optional\n" \
    "  Paint.NET          lines of AARRGGBB, ';' comments; alpha ignored\n" \
    "  PNG                an indexed image's palette; else its distinct colours (at most 256)\n" \
    "  GIF                the global colour table, else the first image's local one\n" \
    "  BMP                the colour table of an image of 8 bits a pixel or fewer\n" \
    "  PCX                the 256 colours at the end of an image of 8 bits in one plane\n" \
    "  Photoshop table    772 bytes: 256 colours, then the count\n" \
    "  raw palettes       768 x k bytes of 8-bit colours, or 6-bit when no byte is above 63\n" \
    "  palette data file  768 bytes of 6-bit colours, the shade count S, S x 256 bytes of\n" \
    "                     shade tables, then the 65,536-byte blend table\n" \
    "  WAD                an IWAD's or PWAD's last PLAYPAL lump\n" \
    "Text palettes of 0-255 components are divided by 4 into the DAC's 0-63.\n"
