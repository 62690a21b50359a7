// Numbers are read as every text file of the system holds them (number_reader.h); the
// counts are checked at their full value before they are kept in 16 bits.
#include "mapdata/shade_map_reader.h"

#include <cstdlib>

#include "mapdata/map_problem.h"
#include "mapdata/number_reader.h"

int read_shade_maps(std::FILE* file, const char* file_name, ShadeMapSet* set) {
    std::int64_t color_count = 0;
    std::int64_t map_count = 0;
    if (!read_number(file, &color_count) || !read_number(file, &map_count))
        note_map_problem(file_name, "the two counts at the start are missing; they read as 0.");
    // The palette and every map hold 256 entries: a larger count cannot be held, and a
    // negative one means nothing. Such a file is treated as missing.
    if (color_count < 0 || color_count > palette_entries || map_count < INT16_MIN || map_count > INT16_MAX) {
        if (color_count < 0 || color_count > palette_entries)
            note_map_problem(file_name, "the colour count %lld is outside 0 to 256; the file is not used.",
                             static_cast<long long>(color_count));
        else
            note_map_problem(file_name,
                             "the map count %lld is outside -32768 to 32767; the file is not used.",
                             static_cast<long long>(map_count));
        set->color_count = 0;
        set->map_count = 0;
        set->maps = nullptr;
        return 0;
    }
    set->color_count = static_cast<std::int16_t>(color_count);
    set->map_count = static_cast<std::int16_t>(map_count);

    for (std::int16_t i = 0; i < set->color_count; ++i) {
        std::int64_t red = 0, green = 0, blue = 0;
        if (!read_number(file, &red) || !read_number(file, &green) || !read_number(file, &blue))
            note_map_problem(file_name, "colour %d and the numbers after it are missing; they read as 0.", i);
        set->palette.colors[i] = PaletteColor{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                             static_cast<std::uint8_t>(blue)};
    }
    for (std::int16_t i = set->color_count; i < palette_entries; ++i)
        set->palette.colors[i] = PaletteColor{0, 0, 0};

    // A map count of 0 or less gives no maps.
    set->maps = nullptr;
    if (set->map_count > 0) {
        set->maps = static_cast<std::int16_t**>(std::calloc(static_cast<std::size_t>(set->map_count), sizeof(std::int16_t*)));
        if (set->maps == nullptr) {
            note_map_problem(file_name, "not enough memory for %d maps; none loaded.", set->map_count);
            set->map_count = 0;
        }
    }
    // Once every read fails alike, the rest stays 0, unread: a huge map count costs
    // no more than its allocations.
    bool readable = true;
    const std::int16_t wanted_maps = set->map_count;
    for (std::int16_t i = 0; i < wanted_maps; ++i) {
        // Zeroed: entries from color_count on, and any the file does not supply, are 0.
        auto* map = static_cast<std::int16_t*>(std::calloc(palette_entries, sizeof(std::int16_t)));
        if (map == nullptr) {
            note_map_problem(file_name, "not enough memory for map %d; it and the maps after it are not loaded.", i);
            set->map_count = i;
            break;
        }
        set->maps[i] = map;
        for (std::int16_t j = 0; j < set->color_count && readable; ++j) {
            std::int64_t entry = 0;
            if (!read_number(file, &entry)) {
                note_map_problem(file_name,
                                 "entry %d of map %d and the numbers after it are missing; they read as 0.", j, i);
                readable = !reads_stuck(file);
            }
            map[j] = static_cast<std::int16_t>(entry);
        }
    }
    return -1;
}
