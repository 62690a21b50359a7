// The palette files users hold their colours in besides the builder's own format, read
// line by line: JASC-PAL ("JASC-PAL", "0100", the count, then "R G B" lines), GIMP
// palettes ("GIMP Palette", "R G B name" or "R G B A name" lines), hex lists (one RRGGBB a
// line) and Paint.NET palettes (one AARRGGBB a line, ";" comments).
#pragma once

#include <cstdint>
#include <cstdio>

#include "mapdata/map_types.h"

constexpr int palette_line_room = 128;

// One line of a palette file, without its line end and the white space before it.
struct PaletteLine {
    char text[palette_line_room];
    std::int16_t length;
    bool cut;  // the line went on beyond the room with more than white space
    std::int32_t number;  // counted from 1
};

// Whether `c`, just read from `stream`, ends a line: LF, CR LF (its LF read too) or a CR
// alone, as old Macintosh editors end lines.
bool takes_line_end(int c, std::FILE* stream);

// Reads the line that follows in `stream` into `line`, numbered one after the line it
// held before. True when a line was read, false at the end of the file.
bool read_palette_line(std::FILE* stream, PaletteLine* line);

// How the components of the text palette about to be read are taken: 8-bit intensities,
// or with six_bit 0-63 DAC values.
void start_text_components(bool six_bit);
// The largest component a line-by-line format may hold: 255, or 63 with six_bit.
int largest_text_component();
// A component as written, in 8 bits: its low 8 bits, or a DAC value as the DAC shows it
// in 8 bits; noted for text_components_within_six_bits.
std::uint8_t text_component_in_8_bits(std::int64_t component);
// Whether every component taken since start_text_components lay in 0 to 63.
bool text_components_within_six_bits();

// Reads the palette whose first line is `first_line` (already read from `stream`), in
// the format that line shows (the first format of the table whose first line it is), into
// `palette` (entries from N on stay as they are).
// Returns N, or -1 with the reason noted as the palette refusal when the first line shows
// none of the formats or the file does not keep to its format.
int read_palette_in_known_format(Palette* palette, std::FILE* stream, const PaletteLine* first_line);
