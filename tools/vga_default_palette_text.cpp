/*
 * Builds the palette text by walking the BIOS table three bytes to a colour, so entry 2 comes from
 * bytes 6 to 8.
 */
#include "tools/vga_default_palette_text.h"

#include "emupc/emupc_testing.h"

std::string vga_default_palette_text() {
    const std::uint8_t* palette = emupc::bios_default_palette();
    std::string text = "256\n";
    for (int entry = 0; entry < 256; ++entry) {
        for (int component = 0; component < 3; ++component) {
            text += std::to_string(emupc::dac_to_8bit(palette[3 * entry + component]));
            text += component < 2 ? " " : "\n";
        }
    }
    return text;
}
