#include "palette/source_palette.h"

#include <cstdint>

#include "palette/palette_bytes.h"
#include "palette/palette_refusal.h"
#include "palette/palette_warnings.h"
#include "palette/text_formats.h"
#include "mapdata/number_reader.h"

// RRGGBB and AARRGGBB: a first line of six or eight hex digits alone is a hex list or a
// Paint.NET palette, even when all the digits are decimal, as the very common "000000"
// is.
constexpr int hex_color_digits = 6;
constexpr int paint_net_color_digits = 8;

// Fewer colours than this, all dark, are taken for what they say: a 6-bit palette is
// rarely that small.
constexpr int six_bit_hint_colors = 16;

// As much of a token as a warning shows; "..." stands for the rest.
constexpr int shown_token_length = 24;

// The builder's own format as it is read: the line the stream stands on, and whether the
// components are 0-63 DAC values (--six-bit).
static std::int32_t current_line;
static bool six_bit_components;

static bool is_hex_digit(int c) {
    return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static void set_black_from(Palette* palette, std::int16_t first) {
    for (std::int16_t i = first; i < palette_entries; ++i)
        palette->colors[i] = PaletteColor{0, 0, 0};
}

// Skips the white space before a number, counting its lines; returns the character after
// it, left unread.
static int skip_number_space(std::FILE* stream) {
    int c = read_char(stream);
    for (; is_number_space(c); c = read_char(stream))
        if (takes_line_end(c, stream))
            ++current_line;
    if (c != EOF)
        std::ungetc(c, stream);
    return c;
}

// Adds the rest of the token the stream stands in to `token` (`length` characters so
// far, room for shown_token_length and "..."). Only for a stream no component will be
// read from any more.
static void take_rest_of_token(std::FILE* stream, char* token, int length) {
    for (int c = read_char(stream); c != EOF && !is_number_space(c); c = read_char(stream)) {
        if (length == shown_token_length) {
            token[length++] = '.';
            token[length++] = '.';
            token[length++] = '.';
            break;
        }
        token[length++] = static_cast<char>(c);
    }
    token[length] = '\0';
}

// The digits of a number that read_number left, longer than it reads: one component
// still, whose low 64 bits (from `value`, those of its first digits) stay exact. The
// file is in memory, with a bound, so that its digits end.
static std::int64_t take_rest_of_long_number(std::FILE* stream, std::int64_t value, bool negative) {
    auto low_bits = static_cast<std::uint64_t>(value);
    int c = read_char(stream);
    for (; is_decimal_digit(c); c = read_char(stream)) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        low_bits = low_bits * 10 + (negative ? ~digit + 1 : digit);
    }
    if (c != EOF)
        std::ungetc(c, stream);
    return static_cast<std::int64_t>(low_bits);
}

// What the components left unread become: the last number read, or 0 before any.
struct LastNumber {
    std::int64_t value;
    bool too_large;
    bool any;
    std::int32_t line;  // where it stood, or the count's line before any
};

static void describe_repeat(const LastNumber* last, char* text, std::size_t room) {
    if (!last->any)
        std::snprintf(text, room, "0");
    else if (last->too_large)
        std::snprintf(text, room, "the number before, beyond 64 bits");
    else
        std::snprintf(text, room, "%lld", static_cast<long long>(last->value));
}

// The reading stopped for good at `token` (at the end of the file when null), with
// `remaining` of the `total` components unread.
static void warn_stopped(const char* token, std::int32_t token_line, const LastNumber* last, int remaining,
                         int total) {
    char repeat[48];
    describe_repeat(last, repeat, sizeof repeat);
    char rest[96];
    if (remaining == 1)
        std::snprintf(rest, sizeof rest, "the last component %s %s", last->any ? "repeats" : "is", repeat);
    else
        std::snprintf(rest, sizeof rest, "the remaining %d components %s %s", remaining, last->any ? "repeat" : "are",
                      repeat);
    if (token != nullptr)
        note_palette_warning("line %d: '%s' is not a number; %s", static_cast<int>(token_line), token, rest);
    else
        note_palette_warning("line %d: the palette ends after %d of its %d components; %s",
                             static_cast<int>(last->line), total - remaining, total, rest);
}

static int refuse_six_bit_component(const LastNumber* last) {
    if (last->too_large)
        note_palette_refusal("line %d: a component is beyond 64 bits, not 0 to 63 as --six-bit takes them",
                             static_cast<int>(last->line));
    else
        note_palette_refusal("line %d: the component %lld is outside 0 to 63, as --six-bit takes them",
                             static_cast<int>(last->line), static_cast<long long>(last->value));
    return palette_refused;
}

// The builder's own format, its count read on current_line: red, green and blue of each
// colour follow. `glued_token`: the letters glued to the count's digits, at which every
// read stops; null when there are none.
static int read_counted_colors(Palette* palette, std::FILE* stream, std::int64_t count, bool too_large,
                               const char* glued_token) {
    if (too_large) {
        note_palette_refusal("the colour count is outside 0 to 256");
        return palette_refused;
    }
    if (count < 0 || count > palette_entries) {
        note_palette_refusal("the colour count %lld is outside 0 to 256", static_cast<long long>(count));
        return palette_refused;
    }
    // A component that cannot be read keeps the number before it, and the stream stays
    // at the token that failed, so all later components repeat that number too; only a
    // lone sign is passed over.
    LastNumber last{0, false, false, current_line};
    const auto colors = static_cast<std::int16_t>(count);
    const int components = 3 * colors;
    bool stopped = glued_token != nullptr;
    if (stopped && components > 0)
        warn_stopped(glued_token, current_line, &last, components, components);
    bool lone_sign_told = false;
    for (int k = 0; k < components; ++k) {
        if (!stopped) {
            const int next = skip_number_space(stream);
            const std::int32_t line = current_line;
            std::int64_t value = 0;
            bool value_too_large = false;
            const NumberRead got = read_number(stream, &value, &value_too_large);
            if (got == NumberRead::too_long)
                value = take_rest_of_long_number(stream, value, next == '-');
            if (got != NumberRead::none) {
                last = LastNumber{value, value_too_large, true, line};
            } else {
                char token[shown_token_length + 4] = {static_cast<char>(next), '\0'};
                const bool after_sign = next == '+' || next == '-';
                if (after_sign && !reads_stuck(stream)) {
                    if (!lone_sign_told)
                        note_palette_warning("line %d: '%c' is not a number; the component in its place repeats %lld",
                                             static_cast<int>(line), next, static_cast<long long>(last.value));
                    lone_sign_told = true;
                } else {
                    stopped = true;
                    if (next == EOF)
                        warn_stopped(nullptr, line, &last, components - k, components);
                    else {
                        take_rest_of_token(stream, token, after_sign ? 1 : 0);
                        warn_stopped(token, line, &last, components - k, components);
                    }
                }
            }
        }
        if (six_bit_components && (last.too_large || last.value < 0 || last.value > 63))
            return refuse_six_bit_component(&last);
        PaletteColor& color = palette->colors[k / 3];
        const std::uint8_t component = text_component_in_8_bits(last.value);
        if (k % 3 == 0)
            color.red = component;
        else if (k % 3 == 1)
            color.green = component;
        else
            color.blue = component;
    }
    return colors;
}

// The first token begins with a decimal digit: the colour count, unless it is the first
// line of a hex list or a Paint.NET palette. Read as read_number would read it, one
// character at a time, with the digits kept for that look-ahead.
static int read_from_digit(Palette* palette, std::FILE* stream, int first) {
    PaletteLine line{};
    line.number = current_line;
    std::uint64_t count = 0;
    bool too_large = false;
    // The letters from the first one on that is no decimal digit, for a warning.
    char glued[shown_token_length + 4];
    int glued_length = 0;
    bool glued_cut = false;
    int c = first;
    for (; is_hex_digit(c); c = read_char(stream)) {
        // Kept up to one beyond a colour's digits: enough to tell a colour from a count.
        if (line.length <= paint_net_color_digits)
            line.text[line.length++] = static_cast<char>(c);
        if (glued_length > 0 || !is_decimal_digit(c)) {
            if (glued_length < shown_token_length)
                glued[glued_length++] = static_cast<char>(c);
            else
                glued_cut = true;
        } else {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (count > (INT64_MAX - digit) / 10)
                too_large = true;
            count = count * 10 + digit;
        }
    }
    if (line.length == hex_color_digits || line.length == paint_net_color_digits) {
        while (c == ' ' || c == '\t')
            c = read_char(stream);
        if (c == EOF || takes_line_end(c, stream)) {
            line.text[line.length] = '\0';
            return read_palette_in_known_format(palette, stream, &line);
        }
    }
    if (c != EOF)
        std::ungetc(c, stream);
    if (glued_length == 0)
        return read_counted_colors(palette, stream, static_cast<std::int64_t>(count), too_large, nullptr);
    // Digits glued to a letter: the count is the digits, and the letter stops every read.
    if (glued_cut)
        std::snprintf(glued + glued_length, sizeof glued - glued_length, "...");
    else
        take_rest_of_token(stream, glued, glued_length);
    return read_counted_colors(palette, stream, static_cast<std::int64_t>(count), too_large, glued);
}

// The first character of the file after a byte order mark and white space decides: a
// count, or the first line of another format.
static int read_first_token(Palette* palette, std::FILE* stream) {
    int c = read_char(stream);
    // The byte order mark an editor may put before UTF-8 text.
    if (c == 0xEF) {
        if (read_char(stream) != 0xBB || read_char(stream) != 0xBF) {
            note_palette_refusal("it begins with bytes that are no text");
            return palette_refused;
        }
        c = read_char(stream);
    }
    for (; is_number_space(c); c = read_char(stream))
        if (takes_line_end(c, stream))
            ++current_line;

    if (c == EOF) {
        note_palette_refusal("it is empty");
        return palette_refused;
    }
    if (is_decimal_digit(c))
        return read_from_digit(palette, stream, c);
    if (c == '+' || c == '-') {
        std::ungetc(c, stream);
        std::int64_t signed_count = 0;
        bool too_large = false;
        if (read_number(stream, &signed_count, &too_large) != NumberRead::none)
            return read_counted_colors(palette, stream, signed_count, too_large, nullptr);
        note_palette_refusal("it does not begin with a colour count");
        return palette_refused;
    }
    // No number: the first line may show another format.
    std::ungetc(c, stream);
    PaletteLine line{};
    line.number = current_line - 1;
    read_palette_line(stream, &line);
    return read_palette_in_known_format(palette, stream, &line);
}

int read_text_palette_in_8_bits(Palette* palette, std::FILE* stream, bool six_bit) {
    forget_palette_refusal();
    forget_palette_warnings();
    set_black_from(palette, 0);
    current_line = 1;
    six_bit_components = six_bit;
    start_text_components(six_bit);
    const int count = read_first_token(palette, stream);
    if (count == palette_refused) {
        forget_palette_warnings();
        set_black_from(palette, 0);
        return count;
    }
    set_black_from(palette, static_cast<std::int16_t>(count));
    if (!six_bit && count >= six_bit_hint_colors && text_components_within_six_bits())
        note_palette_warning("every component is 63 or less, as in a palette of 6-bit DAC values; if it is one, "
                             "give --six-bit, or its colours come out four times too dark");
    return count;
}

void take_to_dac_units(Palette* palette) {
    for (PaletteColor& colour : palette->colors)
        colour = PaletteColor{to_dac_units(colour.red), to_dac_units(colour.green), to_dac_units(colour.blue)};
}

void take_to_8_bits(Palette* palette) {
    for (PaletteColor& colour : palette->colors)
        colour = PaletteColor{from_dac_units(colour.red), from_dac_units(colour.green), from_dac_units(colour.blue)};
}

int read_text_palette(Palette* palette, std::FILE* stream, bool six_bit) {
    const int count = read_text_palette_in_8_bits(palette, stream, six_bit);
    take_to_dac_units(palette);
    return count;
}

int read_source_palette(Palette* palette, std::FILE* stream) {
    return read_text_palette(palette, stream, false);
}
