// One frame of the viewer: the maps as pixel rows, or the blend table a page at a time
// with the keys that page it, what stays colour 0, and the frame buffer operations it is
// drawn with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "display/display_viewer.h"
#include "display/map_data.h"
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
// 0 to `entries` - 1 by their low byte; everything else colour 0.
std::vector<std::uint8_t> expected_indexes(const std::vector<std::vector<int>>& maps, std::size_t entries = 250) {
    std::vector<std::uint8_t> indexes(screen_width * screen_height, 0);
    for (std::size_t y = 0; y < maps.size() && y < screen_height; ++y)
        for (std::size_t x = 0; x < entries && x < maps[y].size(); ++x)
            indexes[y * screen_width + x] = static_cast<std::uint8_t>(maps[y][x]);
    return indexes;
}

// What the screen shows of the table write_blend_table(n) writes from `first_row` on:
// row y is table row first_row + y, its n entries from the left; the rest colour 0.
std::vector<std::uint8_t> expected_table_indexes(int n, int first_row) {
    std::vector<std::uint8_t> indexes(screen_width * screen_height, 0);
    for (int y = 0; y < screen_height && first_row + y < n; ++y)
        for (int x = 0; x < n; ++x)
            indexes[static_cast<std::size_t>(y * screen_width + x)] =
                static_cast<std::uint8_t>(((first_row + y) * 7 + x) % n);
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
    init_display(nullptr);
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
    init_display(nullptr);

    EXPECT_EQ(draw_shade_maps(), -1);

    EXPECT_EQ(emupc::screen_picture().indexes, expected_indexes(file.maps));
    EXPECT_EQ(frame_bytes(), expected_indexes(file.maps));
}

TEST_F(FrameTest, AllEntriesShowEveryEntryOfEveryMap) {
    ShadeMapFile file = many_colored_file(256, 210);
    for (int j = 250; j < 256; ++j)
        file.maps[4][static_cast<std::size_t>(j)] = 300 + j;  // low bytes 38-43
    write_file("PALETTE.MAP", to_text(file));
    init_display(nullptr);

    EXPECT_EQ(draw_shade_maps(all_entries), -1);

    EXPECT_EQ(emupc::screen_picture().indexes, expected_indexes(file.maps, 256));
}

// A table of 256 rows fills the screen's rows from row 0 or row 56; a smaller one leaves
// the columns and rows past it colour 0.
TEST_F(FrameTest, BlendTablePageShowsItsRowsFromTheTop) {
    write_file("PALETTE.MAP", to_text(many_colored_file(16, 3)));
    const struct {
        int n;
        std::int16_t first_row;
    } pages[] = {{256, 0}, {256, 56}, {120, 0}, {230, 30}};
    for (const auto& page : pages) {
        SCOPED_TRACE(testing::Message() << page.n << " from row " << page.first_row);
        write_blend_table(page.n);
        init_display(nullptr);
        clear_frame(0x77);

        EXPECT_EQ(draw_blend_table(page.first_row), -1);

        EXPECT_EQ(emupc::screen_picture().indexes, expected_table_indexes(page.n, page.first_row));
        release_map_data();
        std::free(display_geometry.frame_buffer);
        display_geometry.frame_buffer = nullptr;
    }
}

// Keystrokes after the table's first page, and the row the last page shown began at.
struct PagingCase {
    int n;
    const char* keys;
    int first_row;
    long keyboard_calls;  // the last of them read the key that ended
};

void PrintTo(const PagingCase& c, std::ostream* out) {
    *out << c.n << " rows, keys " << c.keys;
}

class PagingTest : public FrameTest, public testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, PageKeysMoveByTwoHundredRowsWithinTheTable) {
    const PagingCase& c = GetParam();
    write_file("PALETTE.MAP", to_text(many_colored_file(16, 3)));
    write_blend_table(c.n);
    init_display(nullptr);
    std::string why;
    ASSERT_TRUE(emupc::set_key_script(c.keys, &why)) << why;

    show_blend_table();

    EXPECT_EQ(emupc::screen_picture().indexes, expected_table_indexes(c.n, c.first_row));
    EXPECT_EQ(emupc::keyboard_calls(), c.keyboard_calls);
    EXPECT_EQ(emupc::queued_keys(), 0u) << "every key is read, the last one too";
}

// A key arriving at call k is seen by the frame's check there and read at once (twice
// for a key that gives no character); the next page is drawn from the call after.
INSTANTIATE_TEST_SUITE_P(
    Keys, PagingTest,
    testing::Values(PagingCase{256, "3:q", 0, 4},                       // any other key ends
                    PagingCase{256, "3:PageDown,8:q", 56, 9},           // never past the last full page
                    PagingCase{256, "3:+,8: ,13:q", 56, 14},            // ... however often asked
                    PagingCase{256, "3:PageDown,8:PageUp,13:q", 0, 14},
                    PagingCase{256, "3: ,8:-,13:-,18:q", 0, 19},       // never before row 0
                    PagingCase{256, "3:Up,8:q", 0, 5},                  // another key of two keystrokes ends
                    PagingCase{230, "3:PageDown,8:q", 30, 9},
                    PagingCase{120, "3:PageDown,8:q", 0, 9}));          // one page only

TEST_F(FrameTest, KeystrokeWaitingDrawsNothingAndStaysQueued) {
    write_file("PALETTE.MAP", to_text(many_colored_file(16, 3)));
    init_display(nullptr);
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
    init_display(nullptr);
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
    init_display(nullptr);
    clear_frame(0x12);

    EXPECT_EQ(clear_frame(GetParam()), -1);

    EXPECT_EQ(frame_bytes(), std::vector<std::uint8_t>(screen_width * screen_height, 0xAB));
}

INSTANTIATE_TEST_SUITE_P(Colours, ClearFrameTest, testing::Values(0xAB, 0x1AB));

}  // namespace
