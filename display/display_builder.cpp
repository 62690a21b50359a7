// The builder's configuration: a 360 x 360 256-colour mode with chain-4 off (each byte
// address holds four neighbouring pixels, one per plane) and two pages, so a frame can be
// copied into the page that is not on screen and then shown by moving the start address.

#include "display/display_builder.h"
#include "display/pc_services.h"
#include "display/vga_ports.h"

// Turns BIOS mode 13h into 360 x 360: 90 character clocks of four pixels a line, 360
// lines of one scan line each, chain-4 and odd/even off, byte addressing with rows of 90
// bytes a plane. Written in order; CRTC 00h-07h come before 11h sets their write
// protection again.
const VgaRegister mode360_registers[mode360_register_count] = {
    {misc_output_port, 0x00, 0x67},          // Miscellaneous Output: 28 MHz dot clock
    {crtc_index_port, 0x00, 0x6B},           // Horizontal Total
    {crtc_index_port, 0x01, 0x59},           // End Horizontal Display
    {crtc_index_port, 0x02, 0x5A},           // Start Horizontal Blanking
    {crtc_index_port, 0x03, 0x8E},           // End Horizontal Blanking
    {crtc_index_port, 0x04, 0x5E},           // Start Horizontal Retrace
    {crtc_index_port, 0x05, 0x8A},           // End Horizontal Retrace
    {crtc_index_port, 0x06, 0xBF},           // Vertical Total
    {crtc_index_port, 0x07, 0x1F},           // Overflow
    {crtc_index_port, 0x08, 0x00},           // Preset Row Scan
    {crtc_index_port, 0x09, 0x40},           // Maximum Scan Line: no double scan
    {crtc_index_port, 0x10, 0x88},           // Vertical Retrace Start
    {crtc_index_port, 0x11, 0x85},           // Vertical Retrace End, write protection on
    {crtc_index_port, 0x12, 0x67},           // Vertical Display End: 167h, 360 lines
    {crtc_index_port, 0x13, 0x2D},           // Offset: 45 words, 90 bytes a row
    {crtc_index_port, 0x14, 0x00},           // Underline Location: doubleword mode off
    {crtc_index_port, 0x15, 0x6D},           // Start Vertical Blanking
    {crtc_index_port, 0x16, 0xBA},           // End Vertical Blanking
    {crtc_index_port, 0x17, 0xE3},           // Mode Control: byte addressing
    {sequencer_index_port, 0x01, 0x01},      // Clocking Mode: 8-dot characters
    {sequencer_index_port, 0x04, 0x06},      // Memory Mode: chain-4 off, odd/even off
    {graphics_index_port, 0x05, 0x40},       // Graphics Mode: 256-colour shift
    {graphics_index_port, 0x06, 0x05},       // Miscellaneous: graphics, window at A0000h
    {attribute_controller_port, 0x10, 0x41}, // Mode Control: 8-bit colour, graphics
    {attribute_controller_port, 0x13, 0x00}, // Horizontal Pixel Panning
};

// Four pixels share a byte address, one per plane. plot_visible divides by this constant
// rather than by the geometry's copy of it: a division by a variable would cost more
// than all the rest of a pixel.
constexpr std::int16_t mode360_planes = 4;

static void set_start_address(std::uint16_t start) {
    port_out_byte(crtc_index_port, crtc_start_address_high);
    port_out_byte(crtc_data_port, static_cast<std::uint8_t>(start >> 8));
    port_out_byte(crtc_index_port, crtc_start_address_low);
    port_out_byte(crtc_data_port, static_cast<std::uint8_t>(start & 0xFF));
}

static std::int16_t page_bytes() {
    return static_cast<std::int16_t>(display_geometry.bytes_per_row * display_geometry.height);
}

int init_display() {
    DisplayGeometry& g = display_geometry;
    g.planes = mode360_planes;
    g.pages = 2;
    g.width = 360;
    g.height = 360;
    g.size = g.width * g.height;
    g.bytes_per_row = static_cast<std::int16_t>(g.width / g.planes);
    g.video_window = video_memory;
    allocate_frame_buffer("glazemix");
    g.saved_mode = bios_get_video_mode();
    bios_set_video_mode(mode_13h);
    unlock_crtc();
    for (const VgaRegister& reg : mode360_registers)
        write_vga_register(reg);
    set_start_address(0);
    return -1;
}

int present_frame() {
    DisplayGeometry& g = display_geometry;
    const std::int16_t back_page = (g.pages > 1 && g.visible_page == 0) ? page_bytes() : 0;
    for (std::int16_t plane = 0; plane < g.planes; ++plane) {
        port_out_word(sequencer_index_port,
                      static_cast<std::uint16_t>((1 << plane) << 8 | sequencer_map_mask));
        // Column by column, rows innermost: one plane's byte of every 4-pixel group.
        for (std::int16_t column = 0; column < g.bytes_per_row; ++column) {
            const std::uint8_t* source = g.frame_buffer + column * g.planes + plane;
            std::uint32_t target = g.video_window + static_cast<std::uint32_t>(back_page + column);
            for (std::int16_t row = 0; row < g.height; ++row) {
                memory_write_byte(target, source[row * g.width]);
                target += static_cast<std::uint32_t>(g.bytes_per_row);
            }
        }
    }
    if (g.pages <= 1)
        return -1;
    g.visible_page = g.visible_page == 0 ? 1 : 0;
    set_start_address(static_cast<std::uint16_t>(g.visible_page * page_bytes()));
    return -1;
}

// The place and the mask are worked out before the port writes, which change neither:
// then only they are kept across the writes, not the coordinates and the geometry.
void plot_visible(std::int16_t x, std::int16_t y, std::uint8_t colour) {
    const DisplayGeometry& g = display_geometry;
    const std::int32_t page = g.visible_page != 0 ? page_bytes() : 0;
    const std::uint32_t address =
        g.video_window + static_cast<std::uint32_t>(page + g.bytes_per_row * y + x / mode360_planes);
    const auto plane_mask = static_cast<std::uint8_t>(1 << (x & 3));
    port_out_byte(sequencer_index_port, sequencer_map_mask);
    port_out_byte(sequencer_data_port, plane_mask);
    memory_write_byte(address, colour);
}
