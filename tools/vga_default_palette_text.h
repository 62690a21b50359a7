// The default 256-colour palette of the VGA BIOS as a source palette file for glazemix.
#pragma once

#include <string>

// "256", then one "R G B" line per colour in 8-bit units, (v << 2) | (v >> 4) of each
// 6-bit DAC value: the palette the emulated BIOS loads when it sets mode 13h.
std::string vga_default_palette_text();
