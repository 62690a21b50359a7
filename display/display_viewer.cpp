// The viewer's configuration: BIOS mode 13h as the BIOS sets it, 320 x 200 with one
// byte a pixel in one linear page, so the frame buffer and the screen share a layout.
#include <cstring>

#include "display/display_viewer.h"
#include "display/map_data.h"
#include "display/pc_services.h"
#include "display/vga_ports.h"

int init_display(const MapFileChoice* files) {
    DisplayGeometry& g = display_geometry;
    g.width = 320;
    g.height = 200;
    g.size = g.width * g.height;
    g.video_window = video_memory;
    allocate_frame_buffer("mapview");
    g.saved_mode = bios_get_video_mode();
    bios_set_video_mode(mode_13h);
    return static_cast<std::int16_t>(load_shade_maps(files)) != 0 ? -1 : 0;
}

int present_frame() {
    const DisplayGeometry& g = display_geometry;
    // No retrace wait: the copy overwrites the page while it is shown.
    const std::int32_t words = g.size / 4;
    for (std::int32_t i = 0; i < words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, g.frame_buffer + 4 * i, sizeof word);
        memory_write_dword(g.video_window + static_cast<std::uint32_t>(4 * i), word);
    }
    return -1;
}
