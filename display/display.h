// The display layer both programs share: entering and leaving graphics mode, the
// off-screen frame buffer with its presentation, and palette upload. Each program links
// one configuration of it (display_builder.h or display_viewer.h), which supplies
// init_display and present_frame; the rest is common.
#pragma once

#include <cstdint>

#include "mapdata/map_types.h"

// One register setting; `port` also chooses how write_vga_register reaches it.
struct VgaRegister {
    std::uint32_t port;
    std::uint8_t index;
    std::uint8_t value;
};

// One palette index per pixel, rows from the top: pixel (x, y) is byte y * width + x.
using FrameBuffer = std::uint8_t*;

struct DisplayGeometry {
    std::int16_t pages;           // display pages in the window (builder only)
    std::int16_t planes;          // pixels sharing one byte address (builder only)
    std::int32_t width;
    std::int32_t height;
    std::int32_t size;            // width * height: bytes of frame_buffer
    std::int16_t bytes_per_row;   // width / planes: one row of one plane of one page
    std::uint32_t video_window;   // flat address of the graphics window
    std::int16_t visible_page;    // 0: page 0 on screen; otherwise page 1
    std::uint8_t saved_mode;      // BIOS mode to restore at the end
    FrameBuffer frame_buffer;
};

extern DisplayGeometry display_geometry;

// Gives display_geometry a frame buffer of `size` bytes; when memory runs out, says so
// under the program's name and ends the process, still in text mode.
void allocate_frame_buffer(const char* program_name);

// Releases the map data and restores the saved mode. Always -1.
int close_display();

// Clears the CRTC write protection so that CRTC 00h-07h take writes.
void unlock_crtc();
void write_vga_register(VgaRegister reg);

// Fills the frame buffer with the low 8 bits of `colour`. Always -1.
int clear_frame(int colour);
// Shows the frame buffer on screen. Always -1.
int present_frame();
// -1 when the pixel was stored, 0 when its place lies outside the buffer.
int plot_frame(std::int16_t x, std::int16_t y, std::uint8_t colour);

// Returns right after a new vertical retrace has begun.
void wait_vertical_retrace();
// Loads all 256 entries into the DAC at the start of a retrace. Always -1.
int upload_palette(const Palette* palette);
