// Loading the map files into the display layer's map data, and releasing it. The files'
// formats are read by mapdata/; what is loaded here goes to the DAC and to the viewer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

static const char* kind_of_file(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

// Opens a map file for reading: nullptr when it cannot be opened (errno says why) or is
// not a regular file, which is treated as missing and said. Opened without waiting, so
// that a FIFO without a writer does not hold the viewer; a regular file's reads never
// wait anyway.
static std::FILE* open_map_file(const char* name) {
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat found {};
    std::FILE* file = nullptr;
    if (fstat(descriptor, &found) == 0) {
        if (S_ISREG(found.st_mode))
            file = fdopen(descriptor, "r");
        else
            note_map_problem(name, "it is %s, not a regular file; it is treated as missing.", kind_of_file(found.st_mode));
    }
    if (file == nullptr)
        close(descriptor);
    return file;
}

int load_blend_table() {
    loaded_blend_table = BlendTable{nullptr, 0};
    std::FILE* file = open_map_file(blend_table_file_name);
    if (file == nullptr)
        return 0;
    read_blend_table(file, blend_table_file_name, &loaded_blend_table);
    std::fclose(file);
    return -1;
}

int load_shade_maps(const char* file_name) {
    const char* name = file_name != nullptr ? file_name : default_shade_map_file_name;
    std::FILE* file = open_map_file(name);
    if (file == nullptr) {
        note_unopened_map_file(name, file_name == nullptr);
        loaded_shade_maps.color_count = 0;
        loaded_shade_maps.map_count = 0;
        loaded_shade_maps.maps = nullptr;
        return 0;
    }
    const int usable = read_shade_maps(file, name, &loaded_shade_maps);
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
