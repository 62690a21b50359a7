// The source palette file: a colour count N (0 to 256), then red, green and blue of
// each of the N colours, 0 to 255, separated by any white space. A file that does not
// begin with a number may be one of the formats of text_formats.h instead; so is a
// file whose first line is six or eight hex digits alone.
#pragma once

#include <cstdio>

#include "mapdata/map_types.h"

// What read_source_palette returns for a file it refuses.
constexpr int palette_refused = -1;

// Fills all 256 entries of `palette` in DAC units (each component modulo 256, divided by
// 4); entries from N on are black. In the builder's own format a component that cannot
// be read takes the last number read (0 before the first), and a warning
// (palette_warnings.h) names the line where the reading stopped. Returns N, or
// palette_refused when the count cannot be read or lies outside 0 to 256, or a file of
// another format breaks its rules; the palette is then all black and palette_refusal()
// (palette_refusal.h) says why.
int read_source_palette(Palette* palette, std::FILE* stream);

// The same, with the components 0-63 DAC values taken as they are when `six_bit` (one
// outside 0 to 63 is refused). Without it, a palette of 16 colours or more whose every
// component is 63 or less is read as 8-bit components all the same, with a warning
// that names --six-bit.
int read_text_palette(Palette* palette, std::FILE* stream, bool six_bit);
// The same in 8 bits a component: each component modulo 256, or with `six_bit` the DAC
// value as the DAC shows it in 8 bits.
int read_text_palette_in_8_bits(Palette* palette, std::FILE* stream, bool six_bit);

// Every component of `palette` from 8 bits to DAC units, or from DAC units to 8 bits as
// the DAC shows them.
void take_to_dac_units(Palette* palette);
void take_to_8_bits(Palette* palette);
