// The picture on screen as the display side derives it from the registers: what
// the screenshot and the window show.
#pragma once

#include <cstdint>
#include <vector>

namespace emupc {

struct Picture {
    int width = 0;   // 0 x 0 while the registers give no 256-colour picture
    int height = 0;
    std::vector<std::uint8_t> indexes;  // width x height palette indexes, rows from the top
    std::vector<std::uint8_t> rgb;      // width x height x 3 bytes, 8 bits per channel
};
Picture screen_picture();

// The display side's 6-to-8-bit rule: (v << 2) | (v >> 4), so 0 stays 0 and 63 is 255.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

}  // namespace emupc
