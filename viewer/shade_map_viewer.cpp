/*
 * Runs the viewer from the command line to the exit status. run_mapview has init_display load the
 * map files, then repeats one of the two drawing functions, which return -1 to be called again and
 * 0 once a key waits. Both draw from the globals loaded_shade_maps and loaded_blend_table, so
 * neither may be called before that loading. Problems noted on the way are reported after
 * close_display.
 */
#include "viewer/shade_map_viewer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "display/display_viewer.h"
#include "display/map_data.h"
#include "display/pc_services.h"
#include "mapdata/map_files.h"
#include "mapdata/map_problem.h"
#include "viewer/command_line.h"

// How the DOS keyboard gives a key that has no character: 0, then the key's scan code.
constexpr int extended_key_lead = 0;
constexpr int page_up_scan_code = 0x49;
constexpr int page_down_scan_code = 0x51;

int draw_shade_maps(std::int16_t entries) {
    if (key_pending() != 0)
        return 0;
    clear_frame(0);
    // Maps from 200 on fall below the screen; plot_frame drops their pixels.
    for (std::int16_t i = 0; i < loaded_shade_maps.map_count; ++i) {
        const std::int16_t* map = loaded_shade_maps.maps[i];
        for (std::int16_t j = 0; j < entries; ++j)
            plot_frame(j, i, static_cast<std::uint8_t>(map[j]));
    }
    present_frame();
    return -1;
}

int draw_blend_table(std::int16_t first_row) {
    if (key_pending() != 0)
        return 0;
    clear_frame(0);
    const BlendTable& table = loaded_blend_table;
    // The second condition ends a short table early: with 120 rows, pixel rows 120 to 199 stay as
    // clear_frame left them.
    for (std::int16_t r = 0; r < table_page_rows && first_row + r < table.size; ++r) {
        const std::int16_t* row = table.rows[first_row + r];
        for (std::int16_t c = 0; c < table.size; ++c)
            plot_frame(c, r, static_cast<std::uint8_t>(row[c]));
    }
    present_frame();
    return -1;
}

enum class PageKey { next, previous, other };

static PageKey read_page_key() {
    const int code = read_key();
    if (code == '+' || code == ' ')
        return PageKey::next;
    if (code == '-')
        return PageKey::previous;
    if (code == extended_key_lead) {
        // The scan code is read even when the key does not page; left in the queue, it would pass
        // for a key of its own.
        const int scan_code = read_key();
        if (scan_code == page_down_scan_code)
            return PageKey::next;
        if (scan_code == page_up_scan_code)
            return PageKey::previous;
    }
    return PageKey::other;
}

void show_blend_table() {
    // A table of 256 rows gives 56, so the last page is rows 56 to 255; one shorter than a page
    // gives 0.
    const std::int16_t last_page_row = std::max<std::int16_t>(0, loaded_blend_table.size - table_page_rows);
    std::int16_t first_row = 0;
    for (;;) {
        // Ends with a key waiting but unread, which read_page_key then takes.
        while (static_cast<std::int16_t>(draw_blend_table(first_row)) == -1) {
        }
        switch (read_page_key()) {
        case PageKey::next:
            // With 256 rows, paging on from row 0 stops at 56 instead of 200, and paging back from
            // 56 stops at 0 instead of -144.
            first_row = std::min<std::int16_t>(first_row + table_page_rows, last_page_row);
            break;
        case PageKey::previous:
            first_row = std::max<std::int16_t>(first_row - table_page_rows, 0);
            break;
        case PageKey::other:
            return;
        }
    }
}

int run_mapview(const ViewerCommand* command) {
    // None may be the trace or the screenshot of the emulated PC.
    const MapFileChoice* files = &command->files;
    protect_program_file(files->shade_map_file != nullptr ? files->shade_map_file : default_shade_map_file_name,
                         "the shade map file");
    protect_program_file(blend_table_file_name, "the blend table file");
    if (files->palette_file != nullptr)
        protect_program_file(files->palette_file, "the palette file");
    if (command->batch)
        run_unattended();
    init_display(files);
    // The size means something only after init_display. An empty table falls back to the shade
    // maps, which counts as a failure below.
    const bool table_shown = command->blend_table && loaded_blend_table.size > 0;
    const std::int16_t entries = command->all_entries ? all_entries : shown_entries;
    // A batch run draws one frame, the picture that a screenshot keeps, and ends.
    if (command->batch && table_shown) {
        draw_blend_table(0);
    } else if (command->batch) {
        draw_shade_maps(entries);
    } else if (table_shown) {
        show_blend_table();
    } else {
        while (static_cast<std::int16_t>(draw_shade_maps(entries)) == -1) {
        }
    }
    const int result = close_display();
    const bool failed = map_problem_noted() || (command->blend_table && !table_shown);
    // Only now is the text screen back to show them on.
    report_map_problems();
    if (command->blend_table && !table_shown)
        std::fputs("mapview: --table: there was no blend table to show; the shade maps were shown instead.\n", stderr);
    // Only a batch run turns a failure into its status; otherwise the result of close_display is
    // returned, whatever was reported.
    if (command->batch)
        return failed ? 1 : 0;
    return result;
}

int mapview_main(int argc, char** argv) {
    int exit_status = 0;
    // Needs no initial value, as read_mapview_command_line stores the defaults before it looks at
    // an argument.
    ViewerCommand command;
    if (!read_mapview_command_line(argc, argv, &command, &exit_status))
        return exit_status;
    return run_mapview(&command);
}
