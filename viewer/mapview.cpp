// mapview: shows the palette and shade maps of "PALETTE.MAP" in the current directory.
// It takes no arguments and ignores any.
#include "viewer/shade_map_viewer.h"

int main() {
    return run_mapview();
}
