#include "palette/palette_options.h"

#include <cstdio>

#include "mapdata/number_reader.h"

constexpr std::int32_t largest_palette_number = INT16_MAX;

int read_palette_number_option(const char* program, const char* value, PaletteReadOptions* options) {
    std::int32_t number = 0;
    const char* digit = value;
    for (; is_decimal_digit(*digit) && number <= largest_palette_number; ++digit)
        number = number * 10 + (*digit - '0');
    if (digit == value || *digit != '\0' || number > largest_palette_number) {
        std::fprintf(stderr, "%s: --palette: '%s' is not a number from 0 to %d.\n", program, value,
                     static_cast<int>(largest_palette_number));
        return 0;
    }
    options->palette_number = static_cast<std::int16_t>(number);
    return -1;
}

const char palette_options_help[] =
    "  --palette=K        read palette K (from 0) of a file of several raw palettes\n"
    "  --six-bit          the components of a text palette are 0-63 DAC values\n";

const char palette_formats_help[] =
    "Palette formats, recognised by their content:\n"
    "  own format         the colour count N, then red, green and blue of each colour, 0-255\n"
    "  JASC-PAL           'JASC-PAL', '0100', the count, then lines of 'R G B'\n"
    "  GIMP               'GIMP Palette', then lines of 'R G B name' ('R G B A name' after\n"
    "                     'Channels: RGBA')\n"
    "  hex list           one RRGGBB a line, '#' before it optional\n"
    "  Paint.NET          lines of AARRGGBB, ';' comments; alpha ignored\n"
    "  PNG                an indexed image's palette; else its distinct colours (at most 256)\n"
    "  GIF                the global colour table, else the first image's local one\n"
    "  BMP                the colour table of an image of 8 bits a pixel or fewer\n"
    "  PCX                the 256 colours at the end of an image of 8 bits in one plane\n"
    "  Photoshop table    772 bytes: 256 colours, then the count\n"
    "  raw palettes       768 x k bytes of 8-bit colours, or 6-bit when no byte is above 63\n"
    "  palette data file  768 bytes of 6-bit colours, the shade count S, S x 256 bytes of\n"
    "                     shade tables, then the 65,536-byte blend table\n"
    "Text palettes of 0-255 components are divided by 4 into the DAC's 0-63.\n";
