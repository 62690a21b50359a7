// mapview's map file reader over every kind it tells apart (WAD, palette data file, raw
// maps, the shade map file), with its own palette and with palette 1 of a WAD.
#include "fuzz_input.h"
#include "mapdata/map_problem.h"
#include "mapfiles/map_file_reader.h"

static void check_read(const std::uint8_t* data, std::size_t size, const MapFileChoice* command) {
    const PaletteBytes file{data, size};
    std::FILE* stream = stream_over(data, size);
    ShadeMapSet set{};
    BlendTable table{};
    const MapFileRead read = read_map_bytes(&file, stream, "maps", nullptr, command, &set, &table);
    std::fclose(stream);

    if (read == MapFileRead::refused)
        fuzz_check(set.maps == nullptr && set.map_count == 0 && table.rows == nullptr, "a refused file loads nothing");
    if (read != MapFileRead::maps_and_table)
        fuzz_check(table.rows == nullptr, "only a file that brings a blend table loads one");
    fuzz_check(table.size == 0 || table.size == 256, "a blend table of bytes is 256 x 256");
    for (int i = 0; i < set.map_count; ++i)
        fuzz_check(set.maps[i] != nullptr, "every map is there");
    release_shade_maps(&set);
    release_blend_table(&table);
    report_quietly(report_map_problems);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_read(data, size, &default_map_file_choice);
    MapFileChoice second_palette = default_map_file_choice;
    second_palette.palette.palette_number = 1;
    check_read(data, size, &second_palette);
    return 0;
}
