/*
 * Parses signed decimal numbers character by character, putting the one character read too far
 * back with ungetc. reads_stuck peeks in the same way, so a caller can tell whether trying again
 * is of use.
 */
#include "mapdata/number_reader.h"

NumberRead read_number(std::FILE* stream, std::int64_t* value, bool* too_large) {
    int c = read_char(stream);
    while (is_number_space(c))
        c = read_char(stream);
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = read_char(stream);
    }
    if (!is_decimal_digit(c)) {
        // A lone sign is consumed; what follows it stays for the next read.
        if (c != EOF)
            std::ungetc(c, stream);
        return NumberRead::none;
    }
    // Unsigned arithmetic keeps the low 64 bits exact however long the number is.
    std::uint64_t magnitude = 0;
    bool overflow = false;
    // The magnitude of the lowest 64-bit value, -2^63; a positive number that reaches it is caught
    // after the loop.
    constexpr std::uint64_t limit = std::uint64_t{1} << 63;
    int digits = 0;
    for (; is_decimal_digit(c) && digits < longest_number; c = read_char(stream), ++digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests magnitude * 10 + digit > limit without overflowing: after 922337203685477580, a
        // digit 8 gives exactly 2^63 and passes, a 9 does not.
        if (magnitude > (limit - digit) / 10)
            overflow = true;
        magnitude = magnitude * 10 + digit;
    }
    // Still at a digit, the loop can only have stopped at its 40-digit bound.
    const bool too_long = is_decimal_digit(c);
    if (c != EOF)
        std::ungetc(c, stream);
    if ((!negative && magnitude == limit) || too_long)
        overflow = true;
    *value = static_cast<std::int64_t>(negative ? ~magnitude + 1 : magnitude);
    if (too_large != nullptr)
        *too_large = overflow;
    return too_long ? NumberRead::too_long : NumberRead::number;
}

bool reads_stuck(std::FILE* stream) {
    const int c = read_char(stream);
    if (c == EOF)
        return true;
    std::ungetc(c, stream);
    return !(is_number_space(c) || is_decimal_digit(c) || c == '-' || c == '+');
}
