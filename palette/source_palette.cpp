#include "palette/source_palette.h"

#include <cstdint>

#include "palette/palette_refusal.h"
#include "palette/text_formats.h"
#include "mapdata/number_reader.h"

// RRGGBB: a first line of six hex digits alone is a hex list, even when all six are
// decimal digits, as the very common "000000" is.
constexpr int hex_color_digits = 6;

static bool is_hex_digit(int c) {
    return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static void set_black_from(Palette* palette, std::int16_t first) {
    for (std::int16_t i = first; i < palette_entries; ++i)
        palette->colors[i] = PaletteColor{0, 0, 0};
}

// The builder's own format, its count read: red, green and blue of each colour follow.
// A stream that stopped at a token no number can start reads no component.
static int read_counted_colors(Palette* palette, std::FILE* stream, std::int64_t count, bool too_large,
                               bool stream_stopped) {
    if (too_large) {
        note_palette_refusal("the colour count is outside 0 to 256");
        return palette_refused;
    }
    if (count < 0 || count > palette_entries) {
        note_palette_refusal("the colour count %lld is outside 0 to 256",
                           static_cast<long long>(count));
        return palette_refused;
    }
    // A component that cannot be read keeps the number before it, and the stream stays
    // at the token that failed, so all later components repeat that number too.
    std::int64_t last = 0;
    const auto colors = static_cast<std::int16_t>(count);
    for (std::int16_t i = 0; i < colors; ++i) {
        PaletteColor& color = palette->colors[i];
        if (!stream_stopped)
            read_number(stream, &last);
        color.red = to_dac_units(last);
        if (!stream_stopped)
            read_number(stream, &last);
        color.green = to_dac_units(last);
        if (!stream_stopped)
            read_number(stream, &last);
        color.blue = to_dac_units(last);
    }
    return colors;
}

// The first token begins with a decimal digit: the colour count, unless it is the first
// line of a hex list. Read as read_number would read it, one character at a time, with
// the digits kept for that look-ahead.
static int read_from_digit(Palette* palette, std::FILE* stream, int first, std::int32_t line_number) {
    PaletteLine line{};
    line.number = line_number;
    std::uint64_t count = 0;
    bool too_large = false;
    bool all_decimal = true;
    int c = first;
    for (; is_hex_digit(c); c = std::getc(stream)) {
        // Kept up to one beyond a colour's digits: enough to tell a colour from a count.
        if (line.length <= hex_color_digits)
            line.text[line.length++] = static_cast<char>(c);
        if (!is_decimal_digit(c)) {
            all_decimal = false;
        } else if (all_decimal) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (count > (INT64_MAX - digit) / 10)
                too_large = true;
            count = count * 10 + digit;
        }
    }
    if (line.length == hex_color_digits) {
        while (c == ' ' || c == '\t' || c == '\r')
            c = std::getc(stream);
        if (c == '\n' || c == EOF) {
            line.text[line.length] = '\0';
            return read_palette_in_known_format(palette, stream, &line);
        }
    }
    if (c != EOF)
        std::ungetc(c, stream);
    // Digits glued to a letter: the count is the digits, and the letter stops every read.
    return read_counted_colors(palette, stream, static_cast<std::int64_t>(count), too_large, !all_decimal);
}

int read_source_palette(Palette* palette, std::FILE* stream) {
    forget_palette_refusal();
    set_black_from(palette, 0);
    std::int32_t line_number = 1;
    int c = std::getc(stream);
    // The byte order mark an editor may put before UTF-8 text.
    if (c == 0xEF) {
        if (std::getc(stream) != 0xBB || std::getc(stream) != 0xBF) {
            note_palette_refusal("it begins with bytes that are no text");
            return palette_refused;
        }
        c = std::getc(stream);
    }
    for (; is_number_space(c); c = std::getc(stream))
        if (c == '\n')
            ++line_number;

    int count = palette_refused;
    if (c == EOF) {
        note_palette_refusal("it is empty");
    } else if (is_decimal_digit(c)) {
        count = read_from_digit(palette, stream, c, line_number);
    } else if (c == '+' || c == '-') {
        std::ungetc(c, stream);
        std::int64_t signed_count = 0;
        bool too_large = false;
        if (read_number(stream, &signed_count, &too_large))
            count = read_counted_colors(palette, stream, signed_count, too_large, false);
        else
            note_palette_refusal("it does not begin with a colour count");
    } else {
        // No number: the first line may show another format.
        std::ungetc(c, stream);
        PaletteLine line{};
        line.number = line_number - 1;
        read_palette_line(stream, &line);
        count = read_palette_in_known_format(palette, stream, &line);
    }
    if (count == palette_refused)
        set_black_from(palette, 0);
    else
        set_black_from(palette, static_cast<std::int16_t>(count));
    return count;
}
