// The shade-map viewer: every shade map of the shade map file ("PALETTE.MAP" unless the
// command line names another) is one row of pixels, shown in the file's own palette,
// frame after frame until a key is pressed. Asked to, it shows the blend table instead,
// a page of rows at a time.
#pragma once

#include <cstdint>

#include "viewer/command_line.h"

// Entries of a map that its row shows: the first 250, or all 256.
constexpr std::int16_t shown_entries = 250;
constexpr std::int16_t all_entries = 256;
// Rows of the blend table on screen at once.
constexpr std::int16_t table_page_rows = 200;

// Draws and presents one frame of the maps, entries 0 to `entries` - 1 of each: -1.
// Returns 0 at once, drawing nothing, when a keystroke is waiting; the keystroke stays
// queued for whatever reads the keyboard next.
int draw_shade_maps(std::int16_t entries = shown_entries);
// The same for the blend table: rows `first_row` on, one a pixel row, all columns.
int draw_blend_table(std::int16_t first_row);

// Shows the loaded blend table from row 0 until a key other than those that page:
// '+', Space and Page Down show the next rows, never past the last full page; '-'
// and Page Up the rows before. Keys are read, the one that ends too.
void show_blend_table();

// The whole run of mapview as `command` asks: mode 13h with the map files loaded, frames
// until a key, the saved mode back, then the report of damaged map files. -1, so the
// exit status is 255. A batch run draws one frame with no keyboard, and returns 0, or 1
// when a map file was missing or damaged or --table found no table.
int run_mapview(const ViewerCommand* command = &default_viewer_command);

// The program's entry: the command line, then run_mapview. 255 after a run; 0 after
// --help or --version, 1 after a mistake on the command line, with nothing shown.
int mapview_main(int argc, char** argv);
