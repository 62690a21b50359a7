// Decimal numbers as every text file of the system holds them: white space (blank, tab,
// CR, LF, vertical tab, form feed) skipped, one optional sign, decimal digits.
#pragma once

#include <cstdint>
#include <cstdio>

// The white space a read skips before a number, and the digits of one.
constexpr bool is_number_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
constexpr bool is_decimal_digit(int c) {
    return c >= '0' && c <= '9';
}

// Reads one number. -1 when one was read: *value receives its low 64 bits, so narrower
// targets take their low bits from it, and *too_large (if given) tells whether the number
// lies outside the 64-bit range. 0 when no digit was found: *value is untouched and the
// character that stopped the read stays unread, so every later read stops there too; the
// same at end of file.
int read_number(std::FILE* stream, std::int64_t* value, bool* too_large = nullptr);

// After a failed read: -1 when the stream stands at its end or at a character no number
// can begin with, so that every later read fails too; 0 after a lone sign, whose
// follower may still begin a number.
int reads_stuck(std::FILE* stream);
