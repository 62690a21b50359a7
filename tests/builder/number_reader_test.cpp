// The number reader every file of the system is read with, against a strict reference on
// random text: white space of every kind, signs, digits glued to letters and marks,
// numbers at and far beyond the edges of 64 bits, and digits beyond the most a number
// may have.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "mapdata/number_reader.h"
#include "test_support.h"

namespace {

struct Reading {
    NumberRead result = NumberRead::none;
    bool read = false;
    std::int64_t value = 0;
    bool too_large = false;
    std::size_t end = 0;  // where the stream stands afterwards
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The low 64 bits of the decimal digits, eighteen at a time.
std::uint64_t low_bits(const std::string& digits) {
    std::uint64_t value = 0;
    for (std::size_t at = 0; at < digits.size(); at += 18) {
        const std::string chunk = digits.substr(at, 18);
        std::uint64_t scale = 1;
        for (std::size_t i = 0; i < chunk.size(); ++i)
            scale *= 10;
        value = value * scale + std::stoull(chunk);
    }
    return value;
}

// The reading the definition gives for `text` from `start`: white space skipped, one
// optional sign taken, then decimal digits; the value by strtoll where it fits 64 bits.
Reading reference_read(const std::string& text, std::size_t start) {
    Reading r;
    std::size_t at = start;
    while (at < text.size() && is_space(text[at]))
        ++at;
    const std::size_t sign_at = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t digits_at = at;
    while (at < text.size() && is_digit(text[at]))
        ++at;
    if (at == digits_at) {
        r.end = digits_at;
        return r;
    }
    r.read = true;
    r.result = NumberRead::number;
    // Too long: read as far as the bound, where the stream stays.
    if (at - digits_at > static_cast<std::size_t>(longest_number)) {
        at = digits_at + longest_number;
        r.result = NumberRead::too_long;
    }
    r.end = at;
    const std::string number = text.substr(sign_at, at - sign_at);
    errno = 0;
    const long long exact = std::strtoll(number.c_str(), nullptr, 10);
    r.too_large = errno == ERANGE || r.result == NumberRead::too_long;
    const std::uint64_t magnitude = low_bits(text.substr(digits_at, at - digits_at));
    const bool negative = text[sign_at] == '-';
    r.value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    if (!r.too_large) {
        EXPECT_EQ(r.value, exact) << number;
    }
    return r;
}

// Random text in pieces that meet at every kind of edge the reader has.
std::string random_text(std::mt19937& random) {
    static const std::string pieces[] = {
        " ", "\t", "\n", "\r\n", "\v", "\f", "  \t\r\n", "+", "-", "--", "+-", "x", "e", "abc", "#", ",", ".", ";",
        "0", "00", "7", "255", "256", "-1", "32767", "32768", "-32769", "65536", "4294967298",
        "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "18446744073709551616", "000000000000000000000000000042", "123456789012345678901234567890123456789",
        std::string(1, '\0'), "\xA0", "\xFF", "\x85",
    };
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> digit('0', '9');
    std::string text;
    for (int n = length(random); n > 0; --n) {
        const std::size_t choice = piece(random);
        text += pieces[choice];
        if (choice % 7 == 0)
            for (int d = length(random); d > 0; --d)
                text.push_back(static_cast<char>(digit(random)));
    }
    return text;
}

TEST(NumberReader, AgreesWithTheReferenceOnRandomText) {
    std::mt19937 random(20240607);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(random);
        std::FILE* stream = stream_holding(text);
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(text));
        std::size_t at = 0;
        // Reads until one fails at the end; after a read that fails elsewhere, the
        // character that stopped it is stepped over, so that every place is read from.
        for (;;) {
            const Reading expected = reference_read(text, at);
            std::int64_t value = 0x5A5A5A5A;
            bool too_large = true;
            const NumberRead result = read_number(stream, &value, &too_large);
            ASSERT_EQ(result, expected.result) << "reading from " << at;
            if (expected.read) {
                EXPECT_EQ(value, expected.value) << "reading from " << at;
                EXPECT_EQ(too_large, expected.too_large) << "reading from " << at;
            } else {
                EXPECT_EQ(value, 0x5A5A5A5A) << "a failed read from " << at << " leaves its target alone";
            }
            ASSERT_EQ(static_cast<std::size_t>(std::ftell(stream)), expected.end) << "reading from " << at;
            if (expected.read) {
                at = expected.end;
                continue;
            }
            if (expected.end >= text.size())
                break;
            ASSERT_EQ(std::getc(stream), static_cast<unsigned char>(text[expected.end]));
            at = expected.end + 1;
        }
        std::fclose(stream);
    }
}

// Digits that never end are read no further than the most a number may have, signed or
// not; as many as that still make a number.
TEST(NumberReader, StopsAtTheMostDigitsANumberMayHave) {
    const std::string endless(1 << 20, '7');
    const std::string forty_zeros_then_five = std::string(longest_number - 1, '0') + "5";
    const struct {
        std::string text;
        NumberRead result;
        long end;
    } cases[] = {
        {endless, NumberRead::too_long, longest_number},
        {"-" + endless, NumberRead::too_long, longest_number + 1},
        {" \n+" + endless, NumberRead::too_long, longest_number + 3},
        {forty_zeros_then_five + " 1", NumberRead::number, longest_number},
        {forty_zeros_then_five + "0", NumberRead::too_long, longest_number},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 50));
        std::FILE* stream = stream_holding(c.text);
        std::int64_t value = 0;
        bool too_large = false;
        EXPECT_EQ(read_number(stream, &value, &too_large), c.result);
        EXPECT_EQ(std::ftell(stream), c.end);
        EXPECT_EQ(too_large, c.result == NumberRead::too_long);
        if (c.result == NumberRead::number) {
            EXPECT_EQ(value, 5);
        }
        std::fclose(stream);
    }
}

}  // namespace
