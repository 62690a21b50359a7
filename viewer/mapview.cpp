// mapview: shows the palette and shade maps of a shade map file, "PALETTE.MAP" in the
// current directory unless the command line names another.
#include "viewer/shade_map_viewer.h"

int main(int argc, char** argv) {
    return mapview_main(argc, argv);
}
