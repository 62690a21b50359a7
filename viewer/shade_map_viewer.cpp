#include "viewer/shade_map_viewer.h"

#include <cstdint>

#include "display/display.h"
#include "display/pc_services.h"
#include "display/map_data.h"
#include "mapdata/map_problem.h"
#include "viewer/command_line.h"

// A map holds 256 entries; its row shows the first 250.
constexpr std::int16_t shown_entries = 250;

int draw_shade_maps() {
    if (key_pending() != 0)
        return 0;
    clear_frame(0);
    // Maps from 200 on fall below the screen; plot_frame drops their pixels.
    for (std::int16_t i = 0; i < loaded_shade_maps.map_count; ++i) {
        const std::int16_t* map = loaded_shade_maps.maps[i];
        for (std::int16_t j = 0; j < shown_entries; ++j)
            plot_frame(j, i, static_cast<std::uint8_t>(map[j]));
    }
    present_frame();
    return -1;
}

int run_mapview() {
    init_display();
    while (static_cast<std::int16_t>(draw_shade_maps()) == -1) {
    }
    const int result = close_display();
    // Only now is the text screen back to show them on.
    report_map_problems();
    return result;
}

int mapview_main(int argc, char** argv) {
    int exit_status = 0;
    ViewerCommand command;
    if (!read_mapview_command_line(argc, argv, &command, &exit_status))
        return exit_status;
    if (command.shade_map_file != nullptr)
        shade_map_file_name = command.shade_map_file;
    return run_mapview();
}
