// The display layer's map data: what the viewer's map files hold, loaded with the readers
// of mapfiles and mapdata, its palette put on the DAC.
#include "display/map_data.h"

#include "display/display.h"
#include "mapdata/map_files.h"

BlendTable loaded_blend_table;
ShadeMapSet loaded_shade_maps;

int load_blend_table() {
    return read_blend_table_file(&loaded_blend_table) ? -1 : 0;
}

int load_shade_maps(const MapFileChoice* files) {
    const MapFileRead read =
        read_chosen_map_file(files != nullptr ? files : &default_map_file_choice, &loaded_shade_maps, &loaded_blend_table);
    if (read == MapFileRead::refused)
        return 0;
    upload_palette(&loaded_shade_maps.palette);
    if (read == MapFileRead::maps)
        load_blend_table();
    return -1;
}

void release_map_data() {
    release_blend_table(&loaded_blend_table);
    release_shade_maps(&loaded_shade_maps);
}
