// The example "PALETTE.MAP" as mapview loads it: the example palette in DAC units and 32
// maps fading it to black, the first keeping every colour, the last one turning every
// colour black.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "display/display_viewer.h"
#include "display/map_data.h"
#include "viewer_test_support.h"

namespace {

using ExamplePaletteMapTest = ViewerTest;

constexpr int last_fade_map = 31;

// Compares colours by their three components, so two palette entries that hold the same colour
// count as equal even when their indexes differ.
bool same_color(const PaletteColor& a, const PaletteColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(ExamplePaletteMapTest, HoldsTheExamplePaletteAndFadesItToBlack) {
    const std::string examples = EXAMPLES_DIRECTORY;
    // The copy goes under a relative name, into the directory the test runs in, and has to be
    // there before load_shade_maps(nullptr) looks for it.
    std::filesystem::copy_file(examples + "/PALETTE.MAP", "PALETTE.MAP");

    ASSERT_EQ(load_shade_maps(nullptr), -1);

    const ShadeMapSet& set = loaded_shade_maps;
    ASSERT_EQ(set.color_count, 256);
    ASSERT_EQ(set.map_count, last_fade_map + 1);
    std::FILE* source = std::fopen((examples + "/vga-default.txt").c_str(), "r");
    ASSERT_NE(source, nullptr);
    int count = 0;
    ASSERT_EQ(std::fscanf(source, "%d", &count), 1);
    ASSERT_EQ(count, 256);
    for (int i = 0; i < count; ++i) {
        int red = 0, green = 0, blue = 0;
        ASSERT_EQ(std::fscanf(source, "%d %d %d", &red, &green, &blue), 3);
        // The text file gives 8-bit components and the DAC takes 6 bits, so the two low bits are
        // dropped: 255 becomes 63 and 170 becomes 42.
        const PaletteColor expected{static_cast<std::uint8_t>(red >> 2), static_cast<std::uint8_t>(green >> 2),
                                    static_cast<std::uint8_t>(blue >> 2)};
        EXPECT_TRUE(same_color(set.palette.colors[i], expected)) << "colour " << i;
    }
    std::fclose(source);

    const PaletteColor black{0, 0, 0};
    for (int c = 0; c < 256; ++c) {
        // An assertion rather than an expectation: the entries index the 256 palette colours just
        // below, so one out of range must end the test first.
        for (int m = 0; m < set.map_count; ++m)
            ASSERT_TRUE(set.maps[m][c] >= 0 && set.maps[m][c] < 256) << "map " << m << " colour " << c;
        // The colour is compared, not the index, so map 0 may send c to another entry of the same
        // colour.
        EXPECT_TRUE(same_color(set.palette.colors[set.maps[0][c]], set.palette.colors[c])) << "colour " << c;
        EXPECT_TRUE(same_color(set.palette.colors[set.maps[last_fade_map][c]], black)) << "colour " << c;
    }
}

}  // namespace
