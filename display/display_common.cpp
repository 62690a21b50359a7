// The parts of the display layer that both configurations share.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/pc_services.h"
#include "display/vga_ports.h"
#include "display/map_data.h"

DisplayGeometry display_geometry;

void allocate_frame_buffer(const char* program_name) {
    display_geometry.frame_buffer =
        static_cast<FrameBuffer>(std::malloc(static_cast<std::size_t>(display_geometry.size)));
    if (display_geometry.frame_buffer == nullptr) {
        std::fprintf(stderr, "%s: not enough memory for the frame buffer.\n", program_name);
        std::exit(1);
    }
}

int close_display() {
    release_map_data();
    bios_set_video_mode(display_geometry.saved_mode);
    return -1;
}

void unlock_crtc() {
    port_out_byte(crtc_index_port, crtc_vertical_retrace_end);
    const std::uint8_t retrace_end = port_in_byte(crtc_data_port);
    port_out_byte(crtc_index_port, crtc_vertical_retrace_end);
    port_out_byte(crtc_data_port, retrace_end & static_cast<std::uint8_t>(~crtc_write_protect_bit));
}

void write_vga_register(VgaRegister reg) {
    const auto port = static_cast<std::uint16_t>(reg.port);
    switch (port) {
    case attribute_controller_port:
        // The read puts the attribute controller's toggle back to "index next".
        port_in_byte(input_status_1_port);
        port_out_byte(attribute_controller_port, reg.index | attribute_palette_source_bit);
        port_out_byte(attribute_controller_port, reg.value);
        break;
    case misc_output_port:
    case misc_output_port + 1:
        port_out_byte(port, reg.value);
        break;
    default:
        port_out_byte(port, reg.index);
        port_out_byte(static_cast<std::uint16_t>(port + 1), reg.value);
        break;
    }
}

int clear_frame(int colour) {
    // Word stores of the colour in all four bytes; size is a multiple of 4 in both
    // configurations, so this reaches every byte.
    const std::int32_t words = display_geometry.size / 4;
    if (words > 0)
        std::memset(display_geometry.frame_buffer, colour & 0xFF, static_cast<std::size_t>(words) * 4);
    return -1;
}

int plot_frame(std::int16_t x, std::int16_t y, std::uint8_t colour) {
    // Only the linear place is bounded: an x past the edge wraps into a neighbouring row.
    const std::int32_t place = y * display_geometry.width + x;
    if (place < 0 || place >= display_geometry.size)
        return 0;
    display_geometry.frame_buffer[place] = colour;
    return -1;
}

void wait_vertical_retrace() {
    // Let a retrace already under way run out, so that the return marks a fresh start.
    while (port_in_byte(input_status_1_port) & vertical_retrace_bit) {
    }
    while (!(port_in_byte(input_status_1_port) & vertical_retrace_bit)) {
    }
}

int upload_palette(const Palette* palette) {
    wait_vertical_retrace();
    port_out_byte(dac_write_index_port, 0);
    // The DAC takes red, green, blue per entry and moves its index on by itself.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(palette->colors);
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(sizeof(Palette)); ++i)
        port_out_byte(dac_data_port, bytes[i]);
    return -1;
}
