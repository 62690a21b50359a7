/*
 * Holds one reason in a static buffer, cut at 159 characters; an empty string means none, and
 * later reasons are dropped until it is forgotten.
 */
#include "palette/palette_refusal.h"

#include <cstdarg>
#include <cstdio>

static char refusal[160];

void note_palette_refusal(const char* format, ...) {
    if (refusal[0] != '\0')
        return;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(refusal, sizeof refusal, format, arguments);
    va_end(arguments);
}

void forget_palette_refusal() {
    refusal[0] = '\0';
}

const char* palette_refusal() {
    return refusal;
}
