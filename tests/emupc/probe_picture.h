// The probe's picture in mode 13h: an 'F' over a background that changes with x
// and y, so a flipped, swapped or shifted screenshot shows.
#pragma once

#include <cstdint>

inline std::uint8_t probe_colour(int x, int y) {
    const bool f_shape = (x >= 20 && x < 40 && y >= 20 && y < 180) || (y >= 20 && y < 40 && x >= 20 && x < 140) ||
                         (y >= 90 && y < 110 && x >= 20 && x < 100);
    return f_shape ? 15 : static_cast<std::uint8_t>(32 + (x / 8 + y / 5 * 3) % 216);
}
