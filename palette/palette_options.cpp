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
