// Loading "PALETTE.MAP": counts, palette, maps, the palette upload and the blend table
// loaded after it; the file missing, refused or short; the release of it all.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "display/display_viewer.h"
#include "display/pc_services.h"
#include "display/vga_ports.h"
#include "emupc/emupc_testing.h"
#include "display/map_data.h"
#include "viewer_test_support.h"

namespace {

using ShadeMapLoadingTest = ViewerTest;

// Copies the whole structure rather than the loaded colours alone, so the comparison also covers
// the unused entries at its end.
std::vector<std::uint8_t> loaded_palette_bytes() {
    std::vector<std::uint8_t> bytes(sizeof(Palette));
    std::memcpy(bytes.data(), &loaded_shade_maps.palette, sizeof(Palette));
    return bytes;
}

// Lists what the DAC holds now, entry by entry with three components each, in the same order as
// the stored palette, so the two can be compared directly.
std::vector<std::uint8_t> dac_values() {
    std::vector<std::uint8_t> values;
    for (int entry = 0; entry < 256; ++entry)
        for (int component = 0; component < 3; ++component)
            values.push_back(emupc::dac_value(entry, component));
    return values;
}

// The bytes written to the DAC data port, in order.
std::vector<std::uint8_t> dac_data_written() {
    std::vector<std::uint8_t> bytes;
    for (const emupc::Access& access : emupc::recorded_accesses())
        if (access.kind == emupc::AccessKind::out_byte && access.port == dac_data_port)
            bytes.push_back(static_cast<std::uint8_t>(access.value));
    return bytes;
}

// Keeps whole accesses, so one comparison checks how many index writes there were as well as their
// values.
std::vector<emupc::Access> dac_index_writes() {
    std::vector<emupc::Access> writes;
    for (const emupc::Access& access : emupc::recorded_accesses())
        if (access.kind == emupc::AccessKind::out_byte && access.port == dac_write_index_port)
            writes.push_back(access);
    return writes;
}

// Reads all 256 entries whatever the colour count. The maps pointer must not be null and i must be
// below the map count, so callers check these first.
std::vector<std::int16_t> loaded_map(int i) {
    const std::int16_t* map = loaded_shade_maps.maps[i];
    return std::vector<std::int16_t>(map, map + 256);
}

// Entry [r][c] of the table write_blend_table(n) writes.
std::vector<std::int16_t> expected_blend_row(int r, int n) {
    // For r = 1 and n = 3 this gives 7 % 3, 8 % 3 and 9 % 3, that is 1, 2, 0.
    std::vector<std::int16_t> row;
    for (int c = 0; c < n; ++c)
        row.push_back(static_cast<std::int16_t>((r * 7 + c) % n));
    return row;
}

// Both ASSERTs come before the loop because it reads through the row pointers; a wrong size or a
// null table ends the function there.
void expect_blend_table_loaded(int n) {
    ASSERT_EQ(loaded_blend_table.size, n);
    ASSERT_NE(loaded_blend_table.rows, nullptr);
    for (int r = 0; r < n; ++r)
        EXPECT_EQ(std::vector<std::int16_t>(loaded_blend_table.rows[r], loaded_blend_table.rows[r] + n),
                  expected_blend_row(r, n))
            << "row " << r;
}

// Covers the blend table as well as the maps, since the table is loaded only after a palette file
// has been accepted.
void expect_nothing_loaded() {
    EXPECT_EQ(loaded_shade_maps.color_count, 0);
    EXPECT_EQ(loaded_shade_maps.map_count, 0);
    EXPECT_EQ(loaded_shade_maps.maps, nullptr);
    EXPECT_EQ(loaded_blend_table.rows, nullptr);
    EXPECT_EQ(loaded_blend_table.size, 0);
}

// One text for PALETTE.MAP and what must be in memory after loading it. The test pads palette and
// maps with zeros to full length, and an empty maps list means that the maps pointer must stay
// null.
struct LoadCase {
    const char* name;
    std::string text;
    int color_count;
    int map_count;
    std::vector<std::uint8_t> palette;          // as stored; the rest of the 768 bytes are 0
    std::vector<std::vector<std::int16_t>> maps;  // leading entries; the rest of each map is 0
};

// Names the case in test output (the bytes of the record would include padding).
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

// With 256 colours the palette and each map are filled to the last entry, so padding cannot hide a
// wrong length. The expected values come from the same numbers that to_text writes into the file.
LoadCase full_palette_case() {
    const ShadeMapFile file = many_colored_file(256, 3);
    LoadCase c{"colour_count_256", to_text(file), 256, 3, {}, {}};
    for (int value : file.palette)
        c.palette.push_back(static_cast<std::uint8_t>(value));
    for (const std::vector<int>& map : file.maps)
        c.maps.emplace_back(map.begin(), map.end());
    return c;
}

// The layouts differ only in white space, which must not matter. A map count of 0 or -3 is kept as
// read, and the numbers after the palette are ignored. Palette numbers are stored as their low
// byte, so 300 becomes 300 - 256 = 44 and -1 becomes 255, while map entries keep 300 and -1
// because they are 16 bits wide.
std::vector<LoadCase> load_cases() {
    const std::vector<std::uint8_t> black_and_white = {0, 0, 0, 63, 63, 63};
    return {
        {"ten_numbers", "2 1 0 0 0 63 63 63 1 0", 2, 1, black_and_white, {{1, 0}}},
        {"ten_numbers_one_a_line", "2\n1\n0\n0\n0\n63\n63\n63\n1\n0\n", 2, 1, black_and_white, {{1, 0}}},
        {"ten_numbers_crlf_tabs_blank_lines", "\t2\t1\r\n\r\n0 0\t0 63\r\n  63 63 1\r\n0", 2, 1, black_and_white,
         {{1, 0}}},
        {"only_the_counts", "0 0\n", 0, 0, {}, {}},
        full_palette_case(),
        {"map_count_zero", "2 0\n1 2 3\n4 5 6\n9 9\n", 2, 0, {1, 2, 3, 4, 5, 6}, {}},
        {"map_count_negative", "1 -3\n10 20 30\n7 7 7\n", 1, -3, {10, 20, 30}, {}},
        {"numbers_outside_their_ranges", "2 2\n70 300 -1\n1 2 3\n300 -1\n0 1\n", 2, 2, {70, 44, 255, 1, 2, 3},
         {{300, -1}, {0, 1}}},
    };
}

// Each case gets its own run of SetUp and TearDown, so nothing loaded by one case reaches the
// next.
class ShadeMapFileTest : public ShadeMapLoadingTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(ShadeMapFileTest, LoadsMapsUploadsPaletteThenLoadsBlendTable) {
    const LoadCase& c = GetParam();
    write_file("PALETTE.MAP", c.text);
    // None of the cases has 3 colours, so a mix-up of the two sizes would show.
    write_blend_table(3);
    // load_shade_maps is called here without init_display, so the test sets the mode itself, and
    // does so before recording starts to keep the mode change out of the accesses.
    bios_set_video_mode(mode_13h);
    emupc::start_recording();

    // -1 stands for loaded; a missing or refused file gives 0.
    EXPECT_EQ(load_shade_maps(nullptr), -1);

    emupc::stop_recording();
    EXPECT_EQ(loaded_shade_maps.color_count, c.color_count);
    EXPECT_EQ(loaded_shade_maps.map_count, c.map_count);
    std::vector<std::uint8_t> palette = c.palette;
    palette.resize(sizeof(Palette), 0);
    EXPECT_EQ(loaded_palette_bytes(), palette);

    // All 768 bytes go out as stored, after one index write of 0; the DAC keeps six bits.
    EXPECT_EQ(dac_index_writes(), (std::vector<emupc::Access>{{emupc::AccessKind::out_byte, dac_write_index_port, 0}}));
    EXPECT_EQ(dac_data_written(), palette);
    // The stored palette keeps all eight bits while the DAC drops the upper two: 70 is read back
    // as 6, and 255 as 63.
    std::vector<std::uint8_t> six_bits;
    for (std::uint8_t value : palette)
        six_bits.push_back(value & 0x3F);
    EXPECT_EQ(dac_values(), six_bits);

    // Cases with a map count of 0 or below allocate no maps at all.
    if (c.maps.empty()) {
        EXPECT_EQ(loaded_shade_maps.maps, nullptr);
    } else {
        ASSERT_NE(loaded_shade_maps.maps, nullptr);
        for (std::size_t i = 0; i < c.maps.size(); ++i) {
            std::vector<std::int16_t> map = c.maps[i];
            // Entries past the colour count have to be 0, not leftover memory.
            map.resize(256, 0);
            EXPECT_EQ(loaded_map(static_cast<int>(i)), map) << "map " << i;
        }
    }
    expect_blend_table_loaded(3);
    // Numbers outside their ranges are taken without a message, so every case must leave the
    // report empty.
    EXPECT_EQ(reported_map_problems(), "");

    // Blend table size and colour count differ: the release must go by each one's own count.
    release_map_data();
    EXPECT_EQ(loaded_shade_maps.maps, nullptr);
    EXPECT_EQ(loaded_blend_table.rows, nullptr);
}

// The record's name becomes part of the test name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Files, ShadeMapFileTest, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

TEST_F(ShadeMapLoadingTest, MissingFileLoadsNothingAndLeavesTheBlendTableUnopened) {
    // The blend table is there to be found, so its absence from memory afterwards shows that it
    // was not loaded.
    write_blend_table(4);
    emupc::start_recording();
    testing::internal::CaptureStderr();

    EXPECT_EQ(init_display(nullptr), 0);

    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing is told while the graphics mode is up";
    emupc::stop_recording();
    EXPECT_EQ(emupc::current_mode(), mode_13h);
    expect_nothing_loaded();
    // Mode 13h's own palette stays: no retrace wait, no DAC write.
    EXPECT_TRUE(dac_index_writes().empty());
    EXPECT_TRUE(dac_data_written().empty());
    // The colours are saved first, because the reset that follows wipes them. A fresh PC set to
    // the same mode then gives the reference to compare with.
    const std::vector<std::uint8_t> bios_palette = dac_values();
    emupc::reset();
    bios_set_video_mode(mode_13h);
    EXPECT_EQ(bios_palette, dac_values());
    // The OR of the three components is 0 only if each of them is 0.
    EXPECT_EQ(emupc::dac_value(0, 0) | emupc::dac_value(0, 1) | emupc::dac_value(0, 2), 0) << "colour 0 is black";

    // Releasing with nothing loaded must do no harm, and the noted message must outlive the
    // release, since it is printed only afterwards.
    release_map_data();
    expect_nothing_loaded();
    EXPECT_EQ(reported_map_problems(), "mapview: PALETTE.MAP: not found in the current directory.\n");
}

// The blend table is optional: without it the load still counts as successful, and no problem is
// noted.
TEST_F(ShadeMapLoadingTest, MissingBlendTableStillLoadsTheMaps) {
    write_file("PALETTE.MAP", to_text(many_colored_file(5, 4)));

    EXPECT_EQ(load_shade_maps(nullptr), -1);

    EXPECT_EQ(loaded_shade_maps.map_count, 4);
    EXPECT_NE(loaded_shade_maps.maps, nullptr);
    EXPECT_EQ(loaded_blend_table.rows, nullptr);
    EXPECT_EQ(loaded_blend_table.size, 0);
    release_map_data();
    EXPECT_EQ(loaded_shade_maps.maps, nullptr);
    EXPECT_EQ(reported_map_problems(), "");
}

// A colour count the palette and the maps cannot hold: the file counts as missing, and
// the problem is told once the text screen is back.
class RefusedFileTest : public ShadeMapLoadingTest, public testing::WithParamInterface<const char*> {};

TEST_P(RefusedFileTest, IsTreatedAsMissingAndReportedOnOneLine) {
    write_file("PALETTE.MAP", GetParam());
    write_blend_table(2);
    bios_set_video_mode(mode_13h);
    emupc::start_recording();

    // The same result as for a file that is not there, although this one could be opened.
    EXPECT_EQ(load_shade_maps(nullptr), 0);

    emupc::stop_recording();
    expect_nothing_loaded();
    // The refusal has to come before the upload, so that the mode's own colours stay on the
    // screen.
    EXPECT_TRUE(dac_data_written().empty());
    const std::string report = reported_map_problems();
    EXPECT_EQ(report.rfind("mapview: PALETTE.MAP: ", 0), 0u) << report;
    EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
}

// 257 is the first count above the limit, -1 lies below the range, and 70000 does not fit in 16
// bits.
INSTANTIATE_TEST_SUITE_P(ColourCounts, RefusedFileTest,
                         testing::Values("257 1\n1 2 3\n", "-1 0\n", "70000 1\n"));

TEST_F(ShadeMapLoadingTest, ShortFilesLoadWhatTheyHoldAndAreReportedOncePerFile) {
    // Two colours need six numbers, and the file ends after five. The sixth component therefore
    // stays 0, and nothing is left for the two maps.
    write_file("PALETTE.MAP", "2 2\n1 2 3\n4 5\n");
    write_file("GLAZEMIX.MAP", "3\r\n\r\n");  // the header a stopped build leaves

    // A file that ends early still counts as loaded, unlike one that is refused.
    EXPECT_EQ(load_shade_maps(nullptr), -1);

    std::vector<std::uint8_t> palette = {1, 2, 3, 4, 5, 0};
    palette.resize(sizeof(Palette), 0);
    EXPECT_EQ(loaded_palette_bytes(), palette);
    // The count comes from the header, so both maps exist even though the file holds no entry for
    // them.
    ASSERT_EQ(loaded_shade_maps.map_count, 2);
    EXPECT_EQ(loaded_map(0), std::vector<std::int16_t>(256, 0));
    EXPECT_EQ(loaded_map(1), std::vector<std::int16_t>(256, 0));
    ASSERT_EQ(loaded_blend_table.size, 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(std::vector<std::int16_t>(loaded_blend_table.rows[r], loaded_blend_table.rows[r] + 3),
                  std::vector<std::int16_t>(3, 0));
    // Two lines in the order of loading: the second message must begin right after the first line
    // end, and the next line end must be the last character. A further message, such as one for
    // each absent number, would break this.
    const std::string report = reported_map_problems();
    const std::size_t first_end = report.find('\n');
    ASSERT_NE(first_end, std::string::npos) << report;
    EXPECT_EQ(report.rfind("mapview: PALETTE.MAP: ", 0), 0u) << report;
    EXPECT_EQ(report.find("mapview: GLAZEMIX.MAP: ", first_end + 1), first_end + 1) << report;
    EXPECT_EQ(report.find('\n', first_end + 1), report.size() - 1) << report;
}

}  // namespace
