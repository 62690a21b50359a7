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

// The most digits a number may have: some twice what a 64-bit value takes, for leading
// zeros, and few enough that a file whose digits never end is refused at once.
constexpr int longest_number = 40;
// What read_number found.
enum class NumberRead { none, number, too_long };

// The next character of `stream`, or EOF. The system's streams are each read by one
// thread only, so no lock is taken for it: a lock for every character would cost more
// than the whole rest of reading a number.
inline int read_char(std::FILE* stream) {
    return getc_unlocked(stream);
}

// Reads one number. `number` when one was read: *value receives its low 64 bits, so
// narrower targets take their low bits from it, and *too_large (if given) tells whether
// the number lies outside the 64-bit range. `none` when no digit was found: *value is
// untouched and the character that stopped the read stays unread, so every later read
// stops there too; the same at end of file. `too_long` when the digits go on past
// longest_number: they are read that far, *value receives what they make and *too_large
// is set, and the stream stands among digits, so that a reader must not go on reading.
NumberRead read_number(std::FILE* stream, std::int64_t* value, bool* too_large = nullptr);

// After a failed read: true when the stream stands at its end or at a character no
// number can begin with, so that every later read fails too; false after a lone sign,
// whose follower may still begin a number.
bool reads_stuck(std::FILE* stream);
