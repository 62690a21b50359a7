// The built mapview shown a WAD, raw maps with --palette-file, and a palette file that
// cannot be read: the screen compared pixel by pixel with what the files' bytes give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emupc/emupc_testing.h"
#include "tests/support/png_reader.h"
#include "tests/support/wad_fixtures.h"
#include "viewer_test_support.h"

namespace {

using NamedFilesTest = ViewerTest;

constexpr int screen_width = 320;
constexpr int screen_height = 200;

// The screen for these palette indexes (`index_at(x, y)`) in a palette of DAC units.
template <typename IndexAt>
std::vector<std::uint8_t> screen_of(const std::string& dac_palette, IndexAt index_at) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            const int index = index_at(x, y);
            for (int component = 0; component < 3; ++component)
                rgb.push_back(emupc::dac_to_8bit(static_cast<std::uint8_t>(dac_palette[static_cast<std::size_t>(index * 3 + component)])));
        }
    return rgb;
}

// Map y is row y, its first `entries` bytes from the left.
std::vector<std::uint8_t> maps_screen(const std::string& dac_palette, const std::string& maps, int entries) {
    const int count = static_cast<int>(maps.size() / 256);
    return screen_of(dac_palette, [&](int x, int y) {
        return y < count && x < entries ? static_cast<std::uint8_t>(maps[static_cast<std::size_t>(y * 256 + x)]) : 0;
    });
}

const std::string wad_palettes = playpal(2);

TEST_F(NamedFilesTest, WadShowsItsColormapInItsPlaypalAndItsTranmapWithTable) {
    write_file("game.wad",
               wad_bytes({{"PLAYPAL", wad_palettes}, {"COLORMAP", byte_maps(34)}, {"TRANMAP", blend_bytes()}}, "IWAD"));
    write_file("GLAZEMIX.MAP", "x");  // the WAD brings its own: this one is never read

    const ChildEnd maps = run_mapview_process("3", {"game.wad", "--palette=1", "--all"});
    EXPECT_EQ(maps.status, 255);
    EXPECT_EQ(maps.errors, "");
    EXPECT_TRUE(read_png("out.png").rgb == maps_screen(dac_units(wad_palettes.substr(768)), byte_maps(34), 256))
        << "the picture differs";

    const ChildEnd table = run_mapview_process("3:PageDown,8:q", {"--table", "game.wad"});
    EXPECT_EQ(table.status, 255);
    EXPECT_EQ(table.errors, "");
    const std::string blend = blend_bytes();
    const std::vector<std::uint8_t> second_page = screen_of(dac_units(wad_palettes.substr(0, 768)), [&](int x, int y) {
        return x < 256 ? static_cast<std::uint8_t>(blend[static_cast<std::size_t>((y + 56) * 256 + x)]) : 0;
    });
    EXPECT_TRUE(read_png("out.png").rgb == second_page) << "the picture differs";
}

TEST_F(NamedFilesTest, RawMapsShowInThePaletteFileAndTheCurrentDirectorysBlendTable) {
    write_file("COLORMAP.lmp", byte_maps(3));
    write_file("PLAYPAL.lmp", wad_palettes);
    write_blend_table(16);

    const ChildEnd run = run_mapview_process("3", {"--palette-file=PLAYPAL.lmp", "COLORMAP.lmp"});

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(read_png("out.png").rgb == maps_screen(dac_units(wad_palettes.substr(0, 768)), byte_maps(3), 250))
        << "the picture differs";
    const std::string trace = file_contents("trace.txt");
    EXPECT_NE(trace.find("out 3C8 00\n"), std::string::npos) << "the palette was uploaded";
}

// A map file that cannot be shown leaves mode 13h's own colours: nothing uploaded.
TEST_F(NamedFilesTest, UnreadablePaletteFileIsToldAndNothingIsShown) {
    write_file("COLORMAP.lmp", byte_maps(3));
    const std::vector<std::uint8_t> black(screen_width * screen_height * 3, 0);
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
    } runs[] = {
        {{"--palette-file=none.pal", "COLORMAP.lmp"}, "mapview: none.pal: not found.\n"},
        {{"--palette-file=.", "COLORMAP.lmp"}, "mapview: .: it is a directory, not a regular file; it is treated as missing.\n"},
        {{"COLORMAP.lmp"},
         "mapview: COLORMAP.lmp: raw maps (3 of 256 bytes) bring no palette: name one with --palette-file; the file "
         "is not used.\n"},
    };
    for (const auto& c : runs) {
        const ChildEnd run = run_mapview_process("3", c.arguments);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_TRUE(read_png("out.png").rgb == black) << c.errors;
        EXPECT_EQ(file_contents("trace.txt").find("out 3C8"), std::string::npos) << c.errors;
    }
}

}  // namespace
