// Loading the map files into the display layer's map data, and releasing it. The files'
// formats are read by mapdata/; what is loaded here goes to the DAC and to the viewer.
#include <cstdio>

#include "display/display.h"
#include "display/map_data.h"
#include "mapdata/blend_table_reader.h"
#include "mapdata/map_problem.h"
#include "mapdata/shade_map_reader.h"

BlendTable loaded_blend_table;
ShadeMapSet loaded_shade_maps;

static const char blend_table_file_name[] = "GLAZEMIX.MAP";
static const char default_shade_map_file_name[] = "PALETTE.MAP";
const char* shade_map_file_name = default_shade_map_file_name;

int load_blend_table() {
    loaded_blend_table = BlendTable{nullptr, 0};
    std::FILE* file = std::fopen(blend_table_file_name, "r");
    if (file == nullptr)
        return 0;
    read_blend_table(file, blend_table_file_name, &loaded_blend_table);
    std::fclose(file);
    return -1;
}

int load_shade_maps() {
    std::FILE* file = std::fopen(shade_map_file_name, "r");
    if (file == nullptr) {
        note_unopened_map_file(shade_map_file_name, shade_map_file_name == default_shade_map_file_name);
        loaded_shade_maps.color_count = 0;
        loaded_shade_maps.map_count = 0;
        loaded_shade_maps.maps = nullptr;
        return 0;
    }
    const int usable = read_shade_maps(file, shade_map_file_name, &loaded_shade_maps);
    std::fclose(file);
    if (!usable)
        return 0;
    upload_palette(&loaded_shade_maps.palette);
    load_blend_table();
    return -1;
}

void release_map_data() {
    release_blend_table(&loaded_blend_table);
    release_shade_maps(&loaded_shade_maps);
}
