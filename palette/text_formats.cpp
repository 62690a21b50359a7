#include "palette/text_formats.h"

#include <cstring>

#include "palette/palette_bytes.h"
#include "palette/palette_refusal.h"
#include "palette/palette_warnings.h"
#include "palette/source_palette.h"
#include "mapdata/number_reader.h"

constexpr int largest_component = 255;
constexpr int largest_six_bit_component = 63;

// The components of the palette being read: how they are taken, and whether all of them
// so far would fit a 6-bit palette.
static bool components_in_dac_units;
static bool components_within_six_bits;

void start_text_components(bool six_bit) {
    components_in_dac_units = six_bit;
    components_within_six_bits = true;
}

int largest_text_component() {
    return components_in_dac_units ? largest_six_bit_component : largest_component;
}

std::uint8_t text_component_in_8_bits(std::int64_t component) {
    if (component < 0 || component > largest_six_bit_component)
        components_within_six_bits = false;
    const auto low_bits = static_cast<std::uint8_t>(component);
    return components_in_dac_units ? from_dac_units(low_bits) : low_bits;
}

bool text_components_within_six_bits() {
    return components_within_six_bits;
}

static bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

static int hex_digit_value(int c) {
    if (is_decimal_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool takes_line_end(int c, std::FILE* stream) {
    if (c == '\n')
        return true;
    if (c != '\r')
        return false;
    const int next = read_char(stream);
    if (next != '\n' && next != EOF)
        std::ungetc(next, stream);
    return true;
}

bool read_palette_line(std::FILE* stream, PaletteLine* line) {
    line->length = 0;
    line->cut = false;
    ++line->number;
    int c = read_char(stream);
    if (c == EOF)
        return false;
    for (; c != EOF && !takes_line_end(c, stream); c = read_char(stream)) {
        if (line->length < palette_line_room - 1)
            line->text[line->length++] = static_cast<char>(c);
        else if (!is_blank(c))
            line->cut = true;
    }
    while (line->length > 0 && is_blank(static_cast<unsigned char>(line->text[line->length - 1])))
        --line->length;
    line->text[line->length] = '\0';
    return true;
}

static const char* skip_blanks(const char* text) {
    while (is_blank(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

static bool is_blank_from(const char* text) {
    return *skip_blanks(text) == '\0';
}

// The next line that holds more than white space; false at the end of the file.
static bool read_content_line(std::FILE* stream, PaletteLine* line) {
    while (read_palette_line(stream, line))
        if (!is_blank_from(line->text))
            return true;
    return false;
}

// A decimal number of at most `largest` after any blanks, standing alone up to the next
// blank or the end of the text: true with *text moved past it, else false.
static bool take_number(const char** text, int largest, int* value) {
    const char* at = skip_blanks(*text);
    if (!is_decimal_digit(static_cast<unsigned char>(*at)))
        return false;
    std::int64_t number = 0;
    for (; is_decimal_digit(static_cast<unsigned char>(*at)); ++at) {
        number = number * 10 + (*at - '0');
        if (number > largest)
            return false;
    }
    if (*at != '\0' && !is_blank(static_cast<unsigned char>(*at)))
        return false;
    *value = static_cast<int>(number);
    *text = at;
    return true;
}

// Red, green and blue at the start of `*text`, each up to largest_text_component(), in
// DAC units.
static bool take_color(const char** text, PaletteColor* color) {
    const int largest = largest_text_component();
    int red = 0, green = 0, blue = 0;
    if (!take_number(text, largest, &red) || !take_number(text, largest, &green) ||
        !take_number(text, largest, &blue))
        return false;
    *color = PaletteColor{text_component_in_8_bits(red), text_component_in_8_bits(green),
                          text_component_in_8_bits(blue)};
    return true;
}

static int refuse_color_line(const PaletteLine* line, const char* components) {
    note_palette_refusal("line %d is not a colour of %s 0 to %d", static_cast<int>(line->number), components,
                         largest_text_component());
    return palette_refused;
}

static int refuse_too_many_colors() {
    note_palette_refusal("it lists more than 256 colours");
    return palette_refused;
}

static bool line_is(const PaletteLine* line, const char* text) {
    return !line->cut && std::strcmp(skip_blanks(line->text), text) == 0;
}

static bool line_begins_with(const PaletteLine* line, const char* text) {
    return std::strncmp(skip_blanks(line->text), text, std::strlen(text)) == 0;
}

// Lines after the last of the colours a JASC-PAL file counts: more colours than its
// count, most likely, which the count leaves out.
static void warn_of_lines_beyond_count(std::FILE* stream, PaletteLine* line, int count, std::int32_t count_line) {
    int beyond = 0;
    std::int32_t first = 0;
    while (read_content_line(stream, line))
        if (beyond++ == 0)
            first = line->number;
    if (beyond == 1)
        note_palette_warning("line %d: a line more than the %d colours that line %d counts; it is ignored",
                             static_cast<int>(first), count, static_cast<int>(count_line));
    else if (beyond > 1)
        note_palette_warning("line %d: %d lines more than the %d colours that line %d counts; they are ignored",
                             static_cast<int>(first), beyond, count, static_cast<int>(count_line));
}

static bool shows_jasc(const PaletteLine* line) {
    return line_is(line, "JASC-PAL");
}

// "JASC-PAL", "0100", the count, then that many lines of "R G B", each with an optional
// fourth value (the alpha some programs add), which is ignored.
static int read_jasc_palette(Palette* palette, std::FILE* stream, PaletteLine* line) {
    if (!read_content_line(stream, line) || !line_is(line, "0100")) {
        note_palette_refusal("line %d is not the JASC-PAL version 0100", static_cast<int>(line->number));
        return palette_refused;
    }
    const bool counted = read_content_line(stream, line);
    const std::int32_t count_line = line->number;
    const char* text = line->text;
    int count = 0;
    if (!counted || line->cut || !take_number(&text, palette_entries, &count) || !is_blank_from(text)) {
        note_palette_refusal("line %d is not a colour count 0 to 256", static_cast<int>(line->number));
        return palette_refused;
    }
    for (std::int16_t i = 0; i < count; ++i) {
        if (!read_content_line(stream, line)) {
            note_palette_refusal("it ends after %d of its %d colours", i, count);
            return palette_refused;
        }
        text = line->text;
        int alpha = 0;
        if (line->cut || !take_color(&text, &palette->colors[i]))
            return refuse_color_line(line, "red, green and blue");
        if (!is_blank_from(text) && (!take_number(&text, INT32_MAX, &alpha) || !is_blank_from(text)))
            return refuse_color_line(line, "red, green and blue");
    }
    warn_of_lines_beyond_count(stream, line, count, count_line);
    return count;
}

static bool shows_gimp(const PaletteLine* line) {
    return line_begins_with(line, "GIMP Palette");
}

// "GIMP Palette", then "Name:", "Columns:" and "Channels:" lines, "#" comments and lines
// of "R G B", each with an optional colour name after white space; after "Channels: RGBA"
// an alpha value 0 to 255 follows the blue, and is ignored.
static int read_gimp_palette(Palette* palette, std::FILE* stream, PaletteLine* line) {
    static const char channels_header[] = "Channels:";
    std::int16_t count = 0;
    bool with_alpha = false;
    while (read_content_line(stream, line)) {
        if (line_begins_with(line, "#"))
            continue;
        if (count == 0 && (line_begins_with(line, "Name:") || line_begins_with(line, "Columns:")))
            continue;
        if (count == 0 && line_begins_with(line, channels_header)) {
            const char* channels = skip_blanks(skip_blanks(line->text) + sizeof channels_header - 1);
            with_alpha = std::strcmp(channels, "RGBA") == 0;
            if (line->cut || (!with_alpha && std::strcmp(channels, "RGB") != 0)) {
                note_palette_refusal("line %d names channels other than RGB or RGBA", static_cast<int>(line->number));
                return palette_refused;
            }
            continue;
        }
        if (count == palette_entries)
            return refuse_too_many_colors();
        const char* text = line->text;
        int alpha = 0;
        if (!take_color(&text, &palette->colors[count]) ||
            (with_alpha && !take_number(&text, largest_component, &alpha)))
            return refuse_color_line(line, with_alpha ? "red, green, blue and alpha" : "red, green and blue");
        ++count;
    }
    return count;
}

// `digits` hex digits alone from `text` on (blanks after them trimmed already) into
// digits / 2 bytes: true when they are there, else false.
static bool take_hex_bytes(const char* text, int digits, int* bytes) {
    for (int i = 0; i < digits / 2; ++i) {
        const int high = hex_digit_value(static_cast<unsigned char>(text[2 * i]));
        const int low = high < 0 ? -1 : hex_digit_value(static_cast<unsigned char>(text[2 * i + 1]));
        if (low < 0)
            return false;
        bytes[i] = high * 16 + low;
    }
    return text[digits] == '\0';
}

// Red, green and blue from the last three of `bytes`, each up to largest_text_component().
static bool take_hex_components(const int* bytes, PaletteColor* color) {
    const int largest = largest_text_component();
    if (bytes[0] > largest || bytes[1] > largest || bytes[2] > largest)
        return false;
    *color = PaletteColor{text_component_in_8_bits(bytes[0]), text_component_in_8_bits(bytes[1]),
                          text_component_in_8_bits(bytes[2])};
    return true;
}

static int refuse_hex_line(const PaletteLine* line, const char* form) {
    if (components_in_dac_units)
        note_palette_refusal("line %d is not a colour in the form %s of 6-bit components 00 to 3F",
                             static_cast<int>(line->number), form);
    else
        note_palette_refusal("line %d is not a colour in the form %s", static_cast<int>(line->number), form);
    return palette_refused;
}

constexpr int hex_color_digits = 6;
constexpr int paint_net_color_digits = 8;

// Six hex digits, with an optional "#" before them, alone on the line.
static const char* hex_color_text(const PaletteLine* line) {
    const char* text = skip_blanks(line->text);
    return *text == '#' ? text + 1 : text;
}

static bool shows_hex_list(const PaletteLine* line) {
    int bytes[3];
    return !line->cut && take_hex_bytes(hex_color_text(line), hex_color_digits, bytes);
}

// One RRGGBB a line; `line` holds the first.
static int read_hex_palette(Palette* palette, std::FILE* stream, PaletteLine* line) {
    std::int16_t count = 0;
    do {
        if (count == palette_entries)
            return refuse_too_many_colors();
        int bytes[3];
        if (line->cut || !take_hex_bytes(hex_color_text(line), hex_color_digits, bytes) ||
            !take_hex_components(bytes, &palette->colors[count])) {
            return refuse_hex_line(line, "RRGGBB");
        }
        ++count;
    } while (read_content_line(stream, line));
    return count;
}

static bool is_paint_net_comment(const PaletteLine* line) {
    return line_begins_with(line, ";");
}

static bool shows_paint_net(const PaletteLine* line) {
    int bytes[4];
    return is_paint_net_comment(line) ||
           (!line->cut && take_hex_bytes(skip_blanks(line->text), paint_net_color_digits, bytes));
}

// One AARRGGBB a line, the alpha ignored, and ";" comments; `line` holds the first.
static int read_paint_net_palette(Palette* palette, std::FILE* stream, PaletteLine* line) {
    std::int16_t count = 0;
    do {
        if (is_paint_net_comment(line))
            continue;
        if (count == palette_entries)
            return refuse_too_many_colors();
        int bytes[4];
        if (line->cut || !take_hex_bytes(skip_blanks(line->text), paint_net_color_digits, bytes) ||
            !take_hex_components(bytes + 1, &palette->colors[count])) {
            return refuse_hex_line(line, "AARRGGBB");
        }
        ++count;
    } while (read_content_line(stream, line));
    return count;
}

// The formats a first line shows, tried in this order.
struct TextFormat {
    bool (*first_line_shows)(const PaletteLine* line);
    int (*read)(Palette* palette, std::FILE* stream, PaletteLine* line);
};

static const TextFormat text_formats[] = {
    {shows_jasc, read_jasc_palette},
    {shows_gimp, read_gimp_palette},
    {shows_hex_list, read_hex_palette},
    {shows_paint_net, read_paint_net_palette},
};

int read_palette_in_known_format(Palette* palette, std::FILE* stream, const PaletteLine* first_line) {
    PaletteLine line = *first_line;
    for (const TextFormat& format : text_formats)
        if (format.first_line_shows(&line))
            return format.read(palette, stream, &line);
    note_palette_refusal(
        "it does not begin with a colour count, and it is no JASC-PAL, GIMP, hex or Paint.NET palette");
    return palette_refused;
}
