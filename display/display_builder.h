// What the builder's configuration of the display layer adds: the 360 x 360 two-page
// unchained mode and drawing straight into the page on screen.
#pragma once

#include <cstdint>

#include "display/display.h"

// Saves the BIOS mode and enters the 360 x 360 two-page mode, page 0 on screen. Always -1.
int init_display();

constexpr int mode360_register_count = 25;
extern const VgaRegister mode360_registers[mode360_register_count];

// Stores one pixel into the page on screen, visible at once. Callers keep
// 0 <= x < 360 and 0 <= y < 360.
void plot_visible(std::int16_t x, std::int16_t y, std::uint8_t colour);
