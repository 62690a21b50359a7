// The shade-map viewer: every shade map of the shade map file ("PALETTE.MAP" unless the
// command line names another) is one row of pixels, shown in the file's own palette,
// frame after frame until a key is pressed.
#pragma once

// Draws and presents one frame: -1. Returns 0 at once, drawing nothing, when a keystroke
// is waiting; the keystroke stays queued for whatever reads the keyboard next.
int draw_shade_maps();

// The whole run of mapview: mode 13h with the map files loaded, frames until a key, the
// saved mode back, then the report of damaged map files. -1, so the exit status is 255.
int run_mapview();

// The program's entry: the command line, then run_mapview. 255 after a run; 0 after
// --help or --version, 1 after a mistake on the command line, with nothing shown.
int mapview_main(int argc, char** argv);
