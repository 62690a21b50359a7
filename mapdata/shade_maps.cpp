// Reads "PALETTE.MAP": a palette and a set of shade maps, each sending every palette
// index to another. Its palette goes to the DAC; the blend table is loaded after it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mapdata/map_data.h"
#include "mapdata/map_problem.h"
#include "mapdata/number_reader.h"

ShadeMapSet loaded_shade_maps;

static const char shade_map_file_name[] = "PALETTE.MAP";
constexpr std::int16_t map_entries = 256;

static void empty_shade_maps() {
    loaded_shade_maps.color_count = 0;
    loaded_shade_maps.map_count = 0;
    loaded_shade_maps.maps = nullptr;
}

int load_shade_maps() {
    std::FILE* file = std::fopen(shade_map_file_name, "r");
    if (file == nullptr) {
        empty_shade_maps();
        return 0;
    }
    const int usable = read_shade_maps(file);
    std::fclose(file);
    if (!usable)
        return 0;
    upload_palette(&loaded_shade_maps.palette);
    load_blend_table();
    return -1;
}

int read_shade_maps(std::FILE* file) {
    std::int64_t color_count = 0;
    std::int64_t map_count = 0;
    if (!read_number(file, &color_count) || !read_number(file, &map_count))
        note_map_problem(shade_map_file_name, "the two counts at the start are missing; they read as 0.");
    // The palette and every map hold 256 entries: a larger count cannot be held, and a
    // negative one means nothing. Such a file is treated as missing.
    if (color_count < 0 || color_count > map_entries || map_count < INT16_MIN || map_count > INT16_MAX) {
        if (color_count < 0 || color_count > map_entries)
            note_map_problem(shade_map_file_name, "the colour count %lld is outside 0 to 256; the file is not used.",
                             static_cast<long long>(color_count));
        else
            note_map_problem(shade_map_file_name,
                             "the map count %lld is outside -32768 to 32767; the file is not used.",
                             static_cast<long long>(map_count));
        empty_shade_maps();
        return 0;
    }
    ShadeMapSet& set = loaded_shade_maps;
    set.color_count = static_cast<std::int16_t>(color_count);
    set.map_count = static_cast<std::int16_t>(map_count);

    for (std::int16_t i = 0; i < set.color_count; ++i) {
        std::int64_t red = 0, green = 0, blue = 0;
        if (!read_number(file, &red) || !read_number(file, &green) || !read_number(file, &blue))
            note_map_problem(shade_map_file_name, "colour %d and the numbers after it are missing; they read as 0.", i);
        set.palette.colors[i] = PaletteColor{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                             static_cast<std::uint8_t>(blue)};
    }
    for (std::int16_t i = set.color_count; i < map_entries; ++i)
        set.palette.colors[i] = PaletteColor{0, 0, 0};

    // A map count of 0 or less gives no maps.
    set.maps = nullptr;
    if (set.map_count > 0) {
        set.maps = static_cast<std::int16_t**>(std::calloc(static_cast<std::size_t>(set.map_count), sizeof(std::int16_t*)));
        if (set.maps == nullptr) {
            note_map_problem(shade_map_file_name, "not enough memory for %d maps; none loaded.", set.map_count);
            set.map_count = 0;
        }
    }
    // Once every read fails alike, the rest stays 0, unread: a huge map count costs
    // no more than its allocations.
    bool readable = true;
    const std::int16_t wanted_maps = set.map_count;
    for (std::int16_t i = 0; i < wanted_maps; ++i) {
        // Zeroed: entries from color_count on, and any the file does not supply, are 0.
        auto* map = static_cast<std::int16_t*>(std::calloc(map_entries, sizeof(std::int16_t)));
        if (map == nullptr) {
            note_map_problem(shade_map_file_name, "not enough memory for map %d; it and the maps after it are not loaded.", i);
            set.map_count = i;
            break;
        }
        set.maps[i] = map;
        for (std::int16_t j = 0; j < set.color_count && readable; ++j) {
            std::int64_t entry = 0;
            if (!read_number(file, &entry)) {
                note_map_problem(shade_map_file_name,
                                 "entry %d of map %d and the numbers after it are missing; they read as 0.", j, i);
                readable = !reads_stuck(file);
            }
            map[j] = static_cast<std::int16_t>(entry);
        }
    }
    return -1;
}

void release_map_data() {
    if (loaded_blend_table.rows != nullptr) {
        for (std::int16_t r = 0; r < loaded_blend_table.size; ++r)
            std::free(loaded_blend_table.rows[r]);
        std::free(loaded_blend_table.rows);
        loaded_blend_table = BlendTable{nullptr, 0};
    }
    if (loaded_shade_maps.maps != nullptr) {
        for (std::int16_t i = 0; i < loaded_shade_maps.map_count; ++i)
            std::free(loaded_shade_maps.maps[i]);
        std::free(loaded_shade_maps.maps);
        loaded_shade_maps.maps = nullptr;
        loaded_shade_maps.map_count = 0;
    }
}
