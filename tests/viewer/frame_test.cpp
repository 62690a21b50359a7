// One frame of the viewer: the maps as pixel rows, what stays colour 0, and the frame
// buffer operations it is drawn with.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "display/display.h"
#include "emupc/emupc_testing.h"
#include "viewer/shade_map_viewer.h"
#include "viewer_test_support.h"

namespace {

using FrameTest = ViewerTest;

constexpr int screen_width = 320;
constexpr int screen_height = 200;

std::vector<std::uint8_t> frame_bytes() {
    const std::uint8_t* frame = display_geometry.frame_buffer;
    return std::vector<std::uint8_t>(frame, frame + display_geometry.size);
}

// The palette indexes the screen should show for these maps: row y is map y, entries
// 0-249 by their low byte; everything else colour 0.
std::vector<std::uint8_t> expected_indexes(const std::vector<std::vector<int>>& maps) {
    std::vector<std::uint8_t> indexes(screen_width * screen_height, 0);
    for (std::size_t y = 0; y < maps.size() && y < screen_height; ++y)
        for (std::size_t x = 0; x < 250 && x < maps[y].size(); ++x)
            indexes[y * screen_width + x] = static_cast<std::uint8_t>(maps[y][x]);
    return indexes;
}

TEST_F(FrameTest, OneMapIsTheTopRowByLowBytesAndTheRestIsColourZero) {
    ShadeMapFile file = many_colored_file(256, 1);
    std::vector<int>& map = file.maps[0];
    map[0] = 5;
    map[1] = 7;
    map[2] = 300;
    map[3] = -1;
    for (int j = 250; j < 256; ++j)
        map[j] = 99;  // never drawn
    write_file("PALETTE.MAP", to_text(file));
    init_display();
    clear_frame(0x77);  // a frame starts from colour 0, whatever the buffer held

    EXPECT_EQ(draw_shade_maps(), -1);

    const emupc::Picture picture = emupc::screen_picture();
    ASSERT_EQ(picture.width, screen_width);
    ASSERT_EQ(picture.height, screen_height);
    EXPECT_EQ(picture.indexes[0], 5);
    EXPECT_EQ(picture.indexes[1], 7);
    EXPECT_EQ(picture.indexes[2], 44);
    EXPECT_EQ(picture.indexes[3], 255);
    EXPECT_EQ(picture.indexes, expected_indexes(file.maps));
    EXPECT_EQ(emupc::keyboard_calls(), 1);
}

TEST_F(FrameTest, TwoHundredFiftyMapsShowTheFirstTwoHundred) {
    const ShadeMapFile file = many_colored_file(256, 250);
    write_file("PALETTE.MAP", to_text(file));
    init_display();

    EXPECT_EQ(draw_shade_maps(), -1);

    EXPECT_EQ(emupc::screen_picture().indexes, expected_indexes(file.maps));
    EXPECT_EQ(frame_bytes(), expected_indexes(file.maps));
}

TEST_F(FrameTest, KeystrokeWaitingDrawsNothingAndStaysQueued) {
    write_file("PALETTE.MAP", to_text(many_colored_file(16, 3)));
    init_display();
    emupc::queue_key('q');

    EXPECT_EQ(draw_shade_maps(), 0);

    EXPECT_EQ(emupc::screen_picture().indexes, std::vector<std::uint8_t>(screen_width * screen_height, 0));
    EXPECT_EQ(emupc::queued_keys(), 1u);
}

struct PlotCase {
    std::int16_t x;
    std::int16_t y;
    int result;
    int place;  // byte written, or -1 for none
};

void PrintTo(const PlotCase& c, std::ostream* out) {
    *out << "(" << c.x << ", " << c.y << ")";
}

class PlotFrameTest : public FrameTest, public testing::WithParamInterface<PlotCase> {};

TEST_P(PlotFrameTest, BoundsOnlyTheLinearPlace) {
    const PlotCase& c = GetParam();
    init_display();
    clear_frame(0);

    EXPECT_EQ(plot_frame(c.x, c.y, 0x5A), c.result);

    std::vector<std::uint8_t> expected(screen_width * screen_height, 0);
    if (c.place >= 0)
        expected[static_cast<std::size_t>(c.place)] = 0x5A;
    EXPECT_EQ(frame_bytes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Places, PlotFrameTest,
                         testing::Values(PlotCase{319, 199, -1, 63999},  // last pixel
                                         PlotCase{0, 200, 0, -1},        // below the screen
                                         PlotCase{-1, 0, 0, -1},         // before the first
                                         PlotCase{320, 0, -1, 320},      // wraps to (0, 1)
                                         PlotCase{-1, 1, -1, 319},       // wraps to (319, 0)
                                         PlotCase{0, -1, 0, -1}));

class ClearFrameTest : public FrameTest, public testing::WithParamInterface<int> {};

TEST_P(ClearFrameTest, FillsEveryByteWithTheLowEightBits) {
    init_display();
    clear_frame(0x12);

    EXPECT_EQ(clear_frame(GetParam()), -1);

    EXPECT_EQ(frame_bytes(), std::vector<std::uint8_t>(screen_width * screen_height, 0xAB));
}

INSTANTIATE_TEST_SUITE_P(Colours, ClearFrameTest, testing::Values(0xAB, 0x1AB));

}  // namespace
