// Numbers are read as every text file of the system holds them (number_reader.h); the
// counts are checked at their full value before they are kept in 16 bits.
#include "mapdata/shade_map_reader.h"

#include <cstdio>
#include <cstdlib>

#include "mapdata/map_problem.h"
#include "mapdata/number_reader.h"

// The file being read. A number that is too long ends its numbers, as the stream then
// stands among its digits.
struct ShadeMapStream {
    std::FILE* stream;
    bool readable;
};

// As read_number; a number too long reads as 0, and so does every number after it.
static NumberRead read_next(ShadeMapStream* file, std::int64_t* value) {
    if (!file->readable)
        return NumberRead::none;
    const NumberRead result = read_number(file->stream, value);
    if (result == NumberRead::too_long) {
        *value = 0;
        file->readable = false;
    }
    return result;
}

// Red, green and blue: `number` when all three were read, else the result of the read
// that failed; those from it on are 0.
static NumberRead read_color(ShadeMapStream* file, std::int64_t* components) {
    for (int k = 0; k < 3; ++k) {
        const NumberRead result = read_next(file, &components[k]);
        if (result != NumberRead::number)
            return result;
    }
    return NumberRead::number;
}

// A count, checked at its full value: true when it lies in `lowest` to `highest` or is
// missing (*read then false, *count 0), else false with the reason noted.
static bool read_count(std::FILE* stream, const char* file_name, const char* count_name, std::int64_t lowest,
                       std::int64_t highest, std::int64_t* count, bool* read) {
    bool too_large = false;
    const NumberRead result = read_number(stream, count, &too_large);
    *read = result == NumberRead::number;
    if (result == NumberRead::too_long) {
        note_map_problem(file_name, "the %s has more than %d digits; the file is not used.", count_name,
                         longest_number);
        return false;
    }
    if (result == NumberRead::none)
        return true;
    if (too_large) {
        note_map_problem(file_name, "the %s is too large (beyond 64 bits); the file is not used.", count_name);
        return false;
    }
    if (*count < lowest || *count > highest) {
        note_map_problem(file_name, "the %s %lld is outside %lld to %lld; the file is not used.", count_name,
                         static_cast<long long>(*count), static_cast<long long>(lowest),
                         static_cast<long long>(highest));
        return false;
    }
    return true;
}

bool read_shade_maps(std::FILE* stream, const char* file_name, ShadeMapSet* set) {
    set->color_count = 0;
    set->map_count = 0;
    set->maps = nullptr;
    // The palette and every map hold 256 entries: a larger count cannot be held, and a
    // negative one means nothing. Such a file is treated as missing.
    std::int64_t color_count = 0;
    std::int64_t map_count = 0;
    bool counts_read = false;
    if (!read_count(stream, file_name, "colour count", 0, palette_entries, &color_count, &counts_read))
        return false;
    // A colour count that is missing leaves the map count unread, 0.
    if (counts_read && !read_count(stream, file_name, "map count", INT16_MIN, INT16_MAX, &map_count, &counts_read))
        return false;
    if (!counts_read)
        note_map_problem(file_name, "the two counts at the start are missing; they read as 0.");
    set->color_count = static_cast<std::int16_t>(color_count);
    set->map_count = static_cast<std::int16_t>(map_count);

    ShadeMapStream file{stream, true};
    for (std::int16_t i = 0; i < set->color_count; ++i) {
        std::int64_t components[3] = {0, 0, 0};
        const NumberRead result = read_color(&file, components);
        if (result == NumberRead::too_long)
            note_map_problem(file_name, "colour %d has a number of more than %d digits; it and the numbers after it read as 0.",
                             i, longest_number);
        else if (result == NumberRead::none)
            note_map_problem(file_name, "colour %d and the numbers after it are missing; they read as 0.", i);
        set->palette.colors[i] = PaletteColor{static_cast<std::uint8_t>(components[0]),
                                             static_cast<std::uint8_t>(components[1]),
                                             static_cast<std::uint8_t>(components[2])};
    }
    for (std::int16_t i = set->color_count; i < palette_entries; ++i)
        set->palette.colors[i] = PaletteColor{0, 0, 0};

    // A map count of 0 or less gives no maps.
    if (set->map_count > 0) {
        set->maps = static_cast<std::int16_t**>(std::calloc(static_cast<std::size_t>(set->map_count), sizeof(std::int16_t*)));
        if (set->maps == nullptr) {
            note_map_problem(file_name, "not enough memory for %d maps; none loaded.", set->map_count);
            set->map_count = 0;
        }
    }
    // Once every read fails alike, the rest stays 0, unread: a huge map count costs
    // no more than its allocations.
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
        for (std::int16_t j = 0; j < set->color_count && file.readable; ++j) {
            std::int64_t entry = 0;
            const NumberRead result = read_next(&file, &entry);
            if (result == NumberRead::too_long) {
                note_map_problem(file_name, "entry %d of map %d has more than %d digits; it and the numbers after it read as 0.",
                                 j, i, longest_number);
            } else if (result == NumberRead::none) {
                note_map_problem(file_name,
                                 "entry %d of map %d and the numbers after it are missing; they read as 0.", j, i);
                file.readable = !reads_stuck(stream);
            }
            map[j] = static_cast<std::int16_t>(entry);
        }
    }
    return true;
}
