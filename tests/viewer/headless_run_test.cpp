// The built mapview run as a user's script runs it: headless, keystrokes from VGA_KEYS,
// the screen left in a PNG, nothing on standard output, exit status 255.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "emupc/emupc_testing.h"
#include "tests/support/png_reader.h"
#include "viewer_test_support.h"

namespace {

using HeadlessRunTest = ViewerTest;

constexpr int screen_width = 320;
constexpr int screen_height = 200;

// The palette indexes of a screen, as `index_at` gives them, in the colours the screen
// shows for this file's palette: the DAC keeps six bits of each palette number, the
// display side widens them to eight.
template <typename IndexAt>
std::vector<std::uint8_t> picture_in_palette(const ShadeMapFile& file, IndexAt index_at) {
    std::vector<std::uint8_t> dac(768, 0);
    for (std::size_t i = 0; i < file.palette.size(); ++i)
        dac[i] = static_cast<std::uint8_t>(file.palette[i] & 0x3F);
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            const std::uint8_t index = index_at(x, y);
            for (int component = 0; component < 3; ++component)
                rgb.push_back(emupc::dac_to_8bit(dac[index * 3 + component]));
        }
    }
    return rgb;
}

// What the screen shows for this file, worked out from its numbers alone: `entries` of
// each map, or none.
std::vector<std::uint8_t> expected_picture(const ShadeMapFile& file, bool draws_maps, int entries = 250) {
    return picture_in_palette(file, [&](int x, int y) -> std::uint8_t {
        if (!draws_maps || y >= file.map_count || x >= entries || x >= file.color_count)
            return 0;
        return static_cast<std::uint8_t>(file.maps[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    });
}

// The table write_blend_table(n) writes, from `first_row` on, in the file's palette.
std::vector<std::uint8_t> expected_table_picture(const ShadeMapFile& file, int n, int first_row) {
    return picture_in_palette(file, [&](int x, int y) -> std::uint8_t {
        if (x >= n || first_row + y >= n)
            return 0;
        return static_cast<std::uint8_t>(((first_row + y) * 7 + x) % n);
    });
}

const std::vector<std::uint8_t> black_screen(screen_width * screen_height * 3, 0);

ShadeMapFile file_with_rough_numbers(int colors, int maps) {
    ShadeMapFile file = many_colored_file(colors, maps);
    file.palette[3 * 5] = 70;  // shows as 6
    file.maps[0][1] = 300;     // colour 44
    file.maps[1][0] = -1;      // colour 255
    file.maps[2][7] = colors + 1;
    return file;
}

class DrawingRunTest : public HeadlessRunTest, public testing::WithParamInterface<int> {};

TEST_P(DrawingRunTest, ScreenShowsTheMapsInTheFilesPalette) {
    const ShadeMapFile file = file_with_rough_numbers(GetParam(), 230);
    write_file("PALETTE.MAP", to_text(file));
    write_blend_table(GetParam());

    const ChildEnd run = run_mapview_process("3");

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "");
    const RgbImage screen = read_png("out.png");
    EXPECT_EQ(screen.width, screen_width);
    EXPECT_EQ(screen.height, screen_height);
    EXPECT_TRUE(screen.rgb == expected_picture(file, true)) << "the picture differs";
}

// All 256 colours, and few colours so that most of each row and the entries beyond the
// colour count show palette entries the file left black.
INSTANTIATE_TEST_SUITE_P(ColourCounts, DrawingRunTest, testing::Values(256, 48));

TEST_F(HeadlessRunTest, AllShowsEveryEntryOfEveryMap) {
    const ShadeMapFile file = file_with_rough_numbers(256, 20);
    write_file("PALETTE.MAP", to_text(file));

    const ChildEnd run = run_mapview_process("3", {"--all"});

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(read_png("out.png").rgb == expected_picture(file, true, 256)) << "the picture differs";
}

TEST_F(HeadlessRunTest, TableShowsTheBlendTablePagedOnByTheKeys) {
    const ShadeMapFile file = many_colored_file(256, 20);
    write_file("PALETTE.MAP", to_text(file));
    write_blend_table(256);

    const ChildEnd run = run_mapview_process("3:PageDown,8:q", {"--table"});

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(read_png("out.png").rgb == expected_table_picture(file, 256, 56)) << "the picture differs";
    const std::string trace = file_contents("trace.txt");
    EXPECT_NE(trace.find("key check FF\nkey read 00\nkey read 51\n"), std::string::npos) << "Page Down read";
    EXPECT_TRUE(trace.ends_with("key check FF\nkey read 71\nbios set 03\n")) << "'q' read, then the mode back";
}

TEST_F(HeadlessRunTest, TableWithoutABlendTableShowsTheMapsAndSaysSo) {
    const ShadeMapFile file = many_colored_file(64, 20);
    write_file("PALETTE.MAP", to_text(file));

    const ChildEnd run = run_mapview_process("3", {"--table"});

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.errors, "mapview: --table: there was no blend table to show; the shade maps were shown instead.\n");
    EXPECT_TRUE(read_png("out.png").rgb == expected_picture(file, true)) << "the picture differs";
}

// A batch run draws one frame, whatever keystroke waits, and ends with a status for make:
// 0, or 1 when what it was to show was not there.
TEST_F(HeadlessRunTest, BatchRunDrawsOneFrameAndEndsWithAStatus) {
    const ShadeMapFile file = many_colored_file(256, 20);
    const struct {
        const char* name;
        bool maps_there;
        std::vector<std::string> arguments;
        int status;
        std::string errors;
        std::vector<std::uint8_t> picture;
    } cases[] = {
        {"maps", true, {"--batch"}, 0, "", expected_picture(file, true)},
        {"table", true, {"--table", "--batch"}, 0, "", expected_table_picture(file, 256, 0)},
        {"no maps", false, {"--batch"}, 1, "mapview: PALETTE.MAP: not found in the current directory.\n",
         black_screen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("PALETTE.MAP");
        if (c.maps_there)
            write_file("PALETTE.MAP", to_text(file));
        write_blend_table(256);
        const ChildEnd run = run_mapview_process("0", c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_TRUE(read_png("out.png").rgb == c.picture) << "the picture differs";
        const std::string trace = file_contents("trace.txt");
        EXPECT_EQ(trace.find("key check"), trace.rfind("key check")) << "one frame";
        EXPECT_EQ(trace.find("key read"), std::string::npos);
    }
}

TEST_F(HeadlessRunTest, KeystrokeWaitingAtStartPresentsNoFrame) {
    const ShadeMapFile file = many_colored_file(64, 20);
    write_file("PALETTE.MAP", to_text(file));

    const ChildEnd run = run_mapview_process("0");

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
    // The cleared screen of mode 13h in the file's colour 0, which is not black.
    EXPECT_TRUE(read_png("out.png").rgb == expected_picture(file, false)) << "a frame was presented";
    EXPECT_FALSE(expected_picture(file, false) == black_screen);
}

TEST_F(HeadlessRunTest, WithoutPaletteMapTheScreenIsBlackAndTheFileIsSaidToBeMissing) {
    write_blend_table(16);

    const ChildEnd run = run_mapview_process("3");

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "mapview: PALETTE.MAP: not found in the current directory.\n");
    EXPECT_TRUE(read_png("out.png").rgb == black_screen) << "the screen is not black";
}

// The trace and the screenshot (trace.txt and out.png in these runs) are never the files
// mapview reads: such a run is refused before anything is written.
TEST_F(HeadlessRunTest, TraceOrScreenshotNamingAMapFileIsRefused) {
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"trace.txt", "mapview: VGA_TRACE: 'trace.txt' is the shade map file trace.txt, which it would overwrite.\n"},
        {"out.png", "mapview: VGA_SCREENSHOT: 'out.png' is the shade map file out.png, which it would overwrite.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, "1 0\n1 2 3\n");
        const ChildEnd run = run_mapview_process("3", {c.name});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_EQ(file_contents(c.name), "1 0\n1 2 3\n");
    }
}

TEST_F(HeadlessRunTest, RefusedFileGivesOneLineOnStandardError) {
    write_file("PALETTE.MAP", "300 2\n1 2 3\n");

    const ChildEnd run = run_mapview_process("3");

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors.rfind("mapview: PALETTE.MAP: ", 0), 0u) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_TRUE(read_png("out.png").rgb == black_screen) << "the screen is not black";
}

}  // namespace
