#include "palette/text_formats.h"

#include <cstring>

#include "palette/palette_refusal.h"
#include "palette/source_palette.h"
#include "mapdata/number_reader.h"

constexpr int largest_component = 255;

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

int read_palette_line(std::FILE* stream, PaletteLine* line) {
    line->length = 0;
    line->cut = false;
    ++line->number;
    int c = std::getc(stream);
    if (c == EOF)
        return 0;
    for (; c != '\n' && c != EOF; c = std::getc(stream)) {
        if (line->length < palette_line_room - 1)
            line->text[line->length++] = static_cast<char>(c);
        else if (!is_blank(c))
            line->cut = true;
    }
    while (line->length > 0 && is_blank(static_cast<unsigned char>(line->text[line->length - 1])))
        --line->length;
    line->text[line->length] = '\0';
    return -1;
}

std::uint8_t to_dac_units(std::int64_t component) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(component) >> 2);
}

static const char* skip_blanks(const char* text) {
    while (is_blank(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

static bool is_blank_from(const char* text) {
    return *skip_blanks(text) == '\0';
}

// The next line that holds more than white space; 0 at the end of the file.
static int read_content_line(std::FILE* stream, PaletteLine* line) {
    while (read_palette_line(stream, line))
        if (!is_blank_from(line->text))
            return -1;
    return 0;
}

// A decimal number of at most `largest` after any blanks, standing alone up to the next
// blank or the end of the text: -1 with *text moved past it, else 0.
static int take_number(const char** text, int largest, int* value) {
    const char* at = skip_blanks(*text);
    if (!is_decimal_digit(static_cast<unsigned char>(*at)))
        return 0;
    std::int64_t number = 0;
    for (; is_decimal_digit(static_cast<unsigned char>(*at)); ++at) {
        number = number * 10 + (*at - '0');
        if (number > largest)
            return 0;
    }
    if (*at != '\0' && !is_blank(static_cast<unsigned char>(*at)))
        return 0;
    *value = static_cast<int>(number);
    *text = at;
    return -1;
}

// Red, green and blue, 0 to 255 each, at the start of `*text`, in DAC units.
static int take_color(const char** text, PaletteColor* color) {
    int red = 0, green = 0, blue = 0;
    if (!take_number(text, largest_component, &red) || !take_number(text, largest_component, &green) ||
        !take_number(text, largest_component, &blue))
        return 0;
    *color = PaletteColor{to_dac_units(red), to_dac_units(green), to_dac_units(blue)};
    return -1;
}

static int refuse_color_line(const PaletteLine* line) {
    note_palette_refusal("line %d is not a colour of red, green and blue 0 to 255",
                       static_cast<int>(line->number));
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

// "JASC-PAL", "0100", the count, then that many lines of "R G B", each with an optional
// fourth value (the alpha some programs add), which is ignored.
static int read_jasc_palette(Palette* palette, std::FILE* stream, PaletteLine* line) {
    if (!read_content_line(stream, line) || !line_is(line, "0100")) {
        note_palette_refusal("line %d is not the JASC-PAL version 0100",
                           static_cast<int>(line->number));
        return palette_refused;
    }
    const bool counted = read_content_line(stream, line);
    const char* text = line->text;
    int count = 0;
    if (!counted || line->cut || !take_number(&text, palette_entries, &count) || !is_blank_from(text)) {
        note_palette_refusal("line %d is not a colour count 0 to 256",
                           static_cast<int>(line->number));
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
            return refuse_color_line(line);
        if (!is_blank_from(text) && (!take_number(&text, INT32_MAX, &alpha) || !is_blank_from(text)))
            return refuse_color_line(line);
    }
    return count;
}

// "GIMP Palette", then "Name:" and "Columns:" lines, "#" comments and lines of "R G B",
// each with an optional colour name after white space.
static int read_gimp_palette(Palette* palette, std::FILE* stream, PaletteLine* line) {
    std::int16_t count = 0;
    while (read_content_line(stream, line)) {
        if (line_begins_with(line, "#"))
            continue;
        if (count == 0 && (line_begins_with(line, "Name:") || line_begins_with(line, "Columns:")))
            continue;
        if (count == palette_entries)
            return refuse_too_many_colors();
        const char* text = line->text;
        if (!take_color(&text, &palette->colors[count]))
            return refuse_color_line(line);
        ++count;
    }
    return count;
}

// Six hex digits, with an optional "#" before them, alone on the line.
static int take_hex_color(const PaletteLine* line, PaletteColor* color) {
    const char* text = skip_blanks(line->text);
    if (*text == '#')
        ++text;
    int components[3];
    for (int& component : components) {
        const int high = hex_digit_value(static_cast<unsigned char>(text[0]));
        const int low = high < 0 ? -1 : hex_digit_value(static_cast<unsigned char>(text[1]));
        if (low < 0)
            return 0;
        component = high * 16 + low;
        text += 2;
    }
    if (*text != '\0' || line->cut)
        return 0;
    *color = PaletteColor{to_dac_units(components[0]), to_dac_units(components[1]), to_dac_units(components[2])};
    return -1;
}

// One RRGGBB a line; `line` holds the first.
static int read_hex_palette(Palette* palette, std::FILE* stream, PaletteLine* line) {
    std::int16_t count = 0;
    do {
        if (count == palette_entries)
            return refuse_too_many_colors();
        if (!take_hex_color(line, &palette->colors[count])) {
            note_palette_refusal("line %d is not a colour in the form RRGGBB",
                               static_cast<int>(line->number));
            return palette_refused;
        }
        ++count;
    } while (read_content_line(stream, line));
    return count;
}

int read_palette_in_known_format(Palette* palette, std::FILE* stream, const PaletteLine* first_line) {
    PaletteLine line = *first_line;
    if (line_is(&line, "JASC-PAL"))
        return read_jasc_palette(palette, stream, &line);
    if (line_begins_with(&line, "GIMP Palette"))
        return read_gimp_palette(palette, stream, &line);
    if (take_hex_color(&line, &palette->colors[0]))
        return read_hex_palette(palette, stream, &line);
    note_palette_refusal("it does not begin with a colour count, and it is no JASC-PAL, GIMP or hex palette");
    return palette_refused;
}
