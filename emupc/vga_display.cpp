// The picture on screen, derived from the registers the way the display side
// scans video memory. Modelled: the 256-colour shift mode, start address, offset,
// byte / word / doubleword addressing, horizontal and vertical display end,
// maximum scan line, double scanning and the line compare split. Not modelled:
// text and 16-colour shift modes (they show no picture), pixel panning and
// preset row scan. In 256-colour mode the attribute palette is bypassed: the
// byte from memory indexes the DAC directly.
#include "emupc/adapter.h"
#include "emupc/picture.h"
#include "emupc/screen.h"

namespace emupc {

namespace {

constexpr std::uint8_t shift_256_bit = 0x40;            // graphics 05h
constexpr std::uint8_t eight_bit_colour_bit = 0x40;     // attribute 10h
constexpr std::uint8_t double_scan_bit = 0x80;          // CRTC 09h
constexpr std::uint8_t max_scan_line_bits = 0x1F;       // CRTC 09h
constexpr std::uint8_t line_compare_bit_9 = 0x40;       // CRTC 09h
constexpr std::uint8_t doubleword_bit = 0x40;           // CRTC 14h
constexpr std::uint8_t byte_mode_bit = 0x40;            // CRTC 17h
constexpr std::uint8_t address_wrap_bit = 0x20;         // CRTC 17h: MA15 (1) or MA13 (0) to MA0
constexpr int pixels_per_character = 4;                 // one byte from each plane

// Memory address the CRTC puts out for address counter `counter`.
std::uint16_t memory_address(unsigned counter, bool doubleword, bool byte_mode, bool wrap_15) {
    if (doubleword) return static_cast<std::uint16_t>((counter << 2) | ((counter >> 14) & 0x03));
    if (!byte_mode) return static_cast<std::uint16_t>((counter << 1) | ((counter >> (wrap_15 ? 15 : 13)) & 0x01));
    return static_cast<std::uint16_t>(counter);
}

}  // namespace

ScreenGeometry screen_geometry() {
    ScreenGeometry geometry;
    const bool shift_256 = (adapter.graphics[gc::graphics_mode] & shift_256_bit) != 0 &&
                           (adapter.attribute[attr::mode_control] & eight_bit_colour_bit) != 0;
    if (!shift_256) return geometry;
    const auto& c = adapter.crtc;
    const std::uint8_t overflow = c[crtc::overflow];
    const std::uint8_t max_scan = c[crtc::maximum_scan_line];
    const int displayed_lines = static_cast<int>(vertical_count(c[crtc::vertical_display_end], overflow,
                                                                overflow_bit::vertical_display_end_8,
                                                                overflow_bit::vertical_display_end_9)) + 1;
    geometry.lines_per_row = ((max_scan & max_scan_line_bits) + 1) * ((max_scan & double_scan_bit) ? 2 : 1);
    geometry.width = (c[crtc::end_horizontal_display] + 1) * pixels_per_character;
    geometry.height = displayed_lines / geometry.lines_per_row;
    return geometry;
}

void render_screen(std::uint8_t* indexes, std::uint8_t* rgb, const ScreenGeometry& geometry) {
    const auto& c = adapter.crtc;
    const bool doubleword = (c[crtc::underline_location] & doubleword_bit) != 0;
    const bool byte_mode = (c[crtc::mode_control] & byte_mode_bit) != 0;
    const bool wrap_15 = (c[crtc::mode_control] & address_wrap_bit) != 0;
    const unsigned start = (c[crtc::start_address_high] << 8) | c[crtc::start_address_low];
    const unsigned row_advance = 2u * c[crtc::offset];  // the offset counts in pairs of characters
    const std::uint8_t overflow = c[crtc::overflow];
    // Line compare: bit 9 is in the maximum scan line register, not the overflow.
    const unsigned line_compare = vertical_count(c[crtc::line_compare], overflow, overflow_bit::line_compare_8, 0) |
                                  ((c[crtc::maximum_scan_line] & line_compare_bit_9) ? 0x200u : 0u);
    const int characters = geometry.width / pixels_per_character;
    // While the attribute controller's palette is being written (index bit 5
    // clear), the screen shows the overscan colour.
    const bool blanked = !adapter.palette_address_source;

    unsigned row_start = start;
    for (int y = 0; y < geometry.height; ++y) {
        // The scan line after the one that matches the line compare shows address
        // 0: the split is taken at the first picture row after it.
        const unsigned first_line = static_cast<unsigned>(y * geometry.lines_per_row);
        if (y > 0 && line_compare < first_line && line_compare >= first_line - geometry.lines_per_row) row_start = 0;
        std::uint8_t* row_indexes = indexes + static_cast<std::size_t>(y) * geometry.width;
        for (int character = 0; character < characters; ++character) {
            const std::uint16_t address = memory_address(row_start + character, doubleword, byte_mode, wrap_15);
            for (int plane = 0; plane < pixels_per_character; ++plane)
                row_indexes[character * pixels_per_character + plane] =
                    blanked ? adapter.attribute[attr::overscan_color] : adapter.planes[plane][address];
        }
        row_start += row_advance;
    }
    const std::size_t pixels = static_cast<std::size_t>(geometry.width) * geometry.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto& entry = adapter.dac[indexes[i]];
        rgb[3 * i] = dac_to_8bit(entry[0]);
        rgb[3 * i + 1] = dac_to_8bit(entry[1]);
        rgb[3 * i + 2] = dac_to_8bit(entry[2]);
    }
}

Picture screen_picture() {
    Picture picture;
    const ScreenGeometry geometry = screen_geometry();
    picture.width = geometry.width;
    picture.height = geometry.height;
    const std::size_t pixels = static_cast<std::size_t>(geometry.width) * geometry.height;
    picture.indexes.resize(pixels);
    picture.rgb.resize(3 * pixels);
    if (pixels) render_screen(picture.indexes.data(), picture.rgb.data(), geometry);
    return picture;
}

}  // namespace emupc
