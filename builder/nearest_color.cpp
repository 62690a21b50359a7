/*
 * Visits the entries in index order and keeps the closest one found so far.
 */
#include "builder/nearest_color.h"

#include <cstdlib>

int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour) {
    // Above any distance of two colours (3 x 255), so entry 0 is always taken first.
    std::int16_t best = 0x7FFF;
    int result = 0;
    for (std::int16_t e = 0; e < count; ++e) {
        const PaletteColor& candidate = palette->colors[e];
        const auto distance = static_cast<std::int16_t>(std::abs(colour.red - candidate.red) +
                                                        std::abs(colour.green - candidate.green) +
                                                        std::abs(colour.blue - candidate.blue));
        // Strictly less, so that a later equal never replaces an earlier entry: distances 9, 4, 4
        // give entry 1, not 2.
        if (distance < best) {
            best = distance;
            result = e;
        }
    }
    return result;
}
