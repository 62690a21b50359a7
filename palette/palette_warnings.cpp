/*
 * Collects up to three formatted warnings in static storage until they are printed or forgotten,
 * and drops further ones. Forgetting resets only the count; the old text stays until a new warning
 * overwrites it.
 */
#include "palette/palette_warnings.h"

#include <cstdarg>
#include <cstdio>

// One read gives at most a stopped reading, a lone sign before it and the 6-bit hint.
constexpr int kept_warnings = 3;

static char warnings[kept_warnings][160];
static int warning_count;

void note_palette_warning(const char* format, ...) {
    if (warning_count == kept_warnings)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(warnings[warning_count], sizeof warnings[0], format, arguments);
    va_end(arguments);
    ++warning_count;
}

void forget_palette_warnings() {
    warning_count = 0;
}

int palette_warning_count() {
    return warning_count;
}

// `i` must be from 0 to palette_warning_count() - 1, as nothing checks it here.
const char* palette_warning(int i) {
    return warnings[i];
}

void print_palette_warnings(const char* program, const char* file_name) {
    for (int i = 0; i < warning_count; ++i)
        std::fprintf(stderr, "%s: %s: %s.\n", program, file_name, warnings[i]);
    warning_count = 0;
}
