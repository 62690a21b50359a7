/*
 * Checks the number against 0 to 32767 before narrowing it to 16 bits; when the check fails, the
 * options keep their old number.
 */
#include "palette/palette_options.h"

#include <cstdint>

bool take_palette_number(const CommandLine* line, PaletteReadOptions* options) {
    long number = 0;
    if (!take_whole_number(line, 0, INT16_MAX, &number))
        return false;
    options->palette_number = static_cast<std::int16_t>(number);
    return true;
}
