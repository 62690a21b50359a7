// The picture on screen as the display side scans it, for the screenshot and the
// window.
#pragma once

#include <cstdint>

namespace emupc {

struct ScreenGeometry {
    int width = 0;   // 0 when the registers give no 256-colour picture
    int height = 0;
    int lines_per_row = 1;  // scan lines each row of memory is shown on
};

ScreenGeometry screen_geometry();

// Fills width x height palette indexes and width x height x 3 bytes of 8-bit RGB.
void render_screen(std::uint8_t* indexes, std::uint8_t* rgb, const ScreenGeometry& geometry);

}  // namespace emupc
