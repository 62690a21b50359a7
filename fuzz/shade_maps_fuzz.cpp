// The "PALETTE.MAP" reader, as the viewer's loader uses it.
#include <cstring>

#include "fuzz_input.h"
#include "mapdata/shade_map_reader.h"
#include "mapdata/map_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* stream = stream_over(data, size);
    static ShadeMapSet set;
    const bool usable = read_shade_maps(stream, "PALETTE.MAP", &set);
    std::fclose(stream);

    if (!usable)
        fuzz_check(set.color_count == 0 && set.map_count == 0 && set.maps == nullptr, "a refused file loads nothing");
    fuzz_check(set.color_count >= 0 && set.color_count <= 256, "the colour count lies in 0 to 256");
    for (int i = set.color_count; i < 256; ++i) {
        const PaletteColor& color = set.palette.colors[i];
        fuzz_check(color.red == 0 && color.green == 0 && color.blue == 0, "entries from the count on are black");
    }
    // Every map is there; the entries beyond the colour count are 0 in a few of them
    // (all of them would take long with the largest map counts).
    static const std::int16_t zeros[256] = {};
    for (int i = 0; i < set.map_count; ++i) {
        fuzz_check(set.maps != nullptr && set.maps[i] != nullptr, "every map is there");
        if (i < 4 || i == set.map_count - 1)
            fuzz_check(std::memcmp(set.maps[i] + set.color_count, zeros, sizeof(std::int16_t) * (256 - set.color_count)) == 0,
                       "map entries from the colour count on are 0");
    }
    release_shade_maps(&set);
    fuzz_check(set.maps == nullptr, "release frees the maps");
    set = ShadeMapSet{};
    report_quietly(report_map_problems);
    return 0;
}
