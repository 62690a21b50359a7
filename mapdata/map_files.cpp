/*
 * Opens the map files by name, lets only regular files through, and hands the stream to the reader
 * for its format. The two read functions own the stream that open_map_file returns and close it
 * whatever the reader found.
 */
#include "mapdata/map_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "mapdata/blend_table_reader.h"
#include "mapdata/map_problem.h"
#include "mapdata/shade_map_reader.h"

static const char* kind_of_file(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

// Without waiting, so that a FIFO without a writer does not hold the viewer; a regular
// file's reads never wait anyway.
std::FILE* open_map_file(const char* name) {
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat found {};
    std::FILE* file = nullptr;
    // The type is asked of the open descriptor, not of the name, so it is that of the very file
    // about to be read.
    if (fstat(descriptor, &found) == 0) {
        if (S_ISREG(found.st_mode))
            file = fdopen(descriptor, "r");
        else
            note_map_problem(name, "it is %s, not a regular file; it is treated as missing.", kind_of_file(found.st_mode));
    }
    // fdopen takes over the descriptor only when it succeeds; on every other path it must be
    // closed here.
    if (file == nullptr)
        close(descriptor);
    return file;
}

bool read_blend_table_file(BlendTable* table) {
    *table = BlendTable{nullptr, 0};
    std::FILE* file = open_map_file(blend_table_file_name);
    if (file == nullptr)
        return false;
    read_blend_table(file, blend_table_file_name, table);
    std::fclose(file);
    return true;
}

bool read_shade_map_file(const char* file_name, ShadeMapSet* set) {
    const char* name = file_name != nullptr ? file_name : default_shade_map_file_name;
    std::FILE* file = open_map_file(name);
    if (file == nullptr) {
        // When the file was not a regular one, open_map_file has already noted that under the same
        // name, and the first note stays.
        note_unopened_map_file(name, file_name == nullptr);
        set->color_count = 0;
        set->map_count = 0;
        set->maps = nullptr;
        return false;
    }
    const bool usable = read_shade_maps(file, name, set);
    std::fclose(file);
    return usable;
}
