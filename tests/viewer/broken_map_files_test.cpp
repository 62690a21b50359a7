// mapview with map files that are broken in every way it can meet: counts out of range,
// huge map counts, garbage, blend tables of negative, huge or header-only size. Each run
// ends normally, in-process and as the built program, with what was loaded released;
// run under valgrind (and in a sanitized build), the suite shows that nothing leaks. And
// where a broken file's reading stops.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "emupc/emupc_testing.h"
#include "display/map_data.h"
#include "mapdata/shade_map_reader.h"
#include "viewer/shade_map_viewer.h"
#include "viewer_test_support.h"

namespace {

struct BrokenFiles {
    const char* name;
    std::optional<std::string> palette_map;  // none: no "PALETTE.MAP"
    std::optional<std::string> blend_table;  // none: no "GLAZEMIX.MAP"
};

void PrintTo(const BrokenFiles& files, std::ostream* out) {
    *out << files.name;
}

const std::string good_palette_map = to_text(many_colored_file(4, 3));
const std::string good_blend_table = "2\r\n\r\n\r\n\r\n0\r\n1\r\n1\r\n1\r\n";
const char garbage_bytes[] = "\x01\xFF-+\x00\x7F" "12x\xEF\xBB\xBF\t\r\n##";
const std::string garbage(garbage_bytes, sizeof garbage_bytes - 1);

const BrokenFiles broken_files[] = {
    {"colour_count_257", "257 1\n1 2 3\n", good_blend_table},
    {"colour_count_negative", "-1 0\n", good_blend_table},
    {"colour_count_beyond_64_bits", "99999999999999999999999 1\n", good_blend_table},
    {"map_count_40000", "2 40000\n0 0 0 63 63 63\n", good_blend_table},
    {"map_count_negative_40000", "2 -40000\n0 0 0 63 63 63\n", good_blend_table},
    {"map_count_32767_of_one_colour", "1 32767\n1 2 3\n5\n", good_blend_table},
    {"map_count_32767_of_256_colours_short", "256 32767\n1 2 3\n", good_blend_table},
    {"palette_map_garbage", garbage, good_blend_table},
    {"palette_map_text", "PALETTE MAP\nblack white\n", good_blend_table},
    {"blend_table_negative_size", good_palette_map, "-1\r\n\r\n\r\n\r\n0\r\n"},
    {"blend_table_size_beyond_64_bits", good_palette_map, "99999999999999999999\r\n"},
    {"blend_table_size_70000", good_palette_map, "70000\r\n\r\n\r\n\r\n0\r\n"},
    {"blend_table_header_only", good_palette_map, "256\r\n\r\n"},
    {"blend_table_garbage", good_palette_map, garbage},
    {"blend_table_without_palette_map", std::nullopt, "-5\r\n"},
    {"both_garbage", garbage, garbage},
};

class BrokenMapFilesTest : public ViewerTest, public testing::WithParamInterface<BrokenFiles> {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        if (GetParam().palette_map)
            write_file("PALETTE.MAP", *GetParam().palette_map);
        if (GetParam().blend_table)
            write_file("GLAZEMIX.MAP", *GetParam().blend_table);
    }
};

// What a run told on standard error: at most one line for each file, each naming it.
void expect_at_most_a_line_a_file(const std::string& errors) {
    std::size_t lines = 0;
    for (std::size_t start = 0; start < errors.size(); ++lines) {
        const std::size_t end = errors.find('\n', start);
        ASSERT_NE(end, std::string::npos) << errors;
        const std::string line = errors.substr(start, end - start);
        EXPECT_TRUE(line.starts_with("mapview: PALETTE.MAP: ") || line.starts_with("mapview: GLAZEMIX.MAP: ")) << line;
        start = end + 1;
    }
    EXPECT_LE(lines, 2u) << errors;
}

TEST_P(BrokenMapFilesTest, RunEndsNormallyWithEverythingReleased) {
    std::string why;
    ASSERT_TRUE(emupc::set_key_script("2", &why)) << why;
    testing::internal::CaptureStderr();

    EXPECT_EQ(run_mapview(), -1);

    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(emupc::current_mode(), 0x03) << "text mode is back";
    EXPECT_EQ(loaded_shade_maps.maps, nullptr);
    EXPECT_EQ(loaded_blend_table.rows, nullptr);
    EXPECT_EQ(loaded_blend_table.size, 0);
    expect_at_most_a_line_a_file(errors);

    // The program itself: the same messages, exit status 255, nothing on standard output.
    const ProcessResult run = run_mapview_process("2");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, errors);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenMapFilesTest, testing::ValuesIn(broken_files),
                         [](const testing::TestParamInfo<BrokenFiles>& files) { return std::string(files.param.name); });

}  // namespace

namespace {

using ShadeMapReadingTest = ViewerTest;

// A failed read that took a lone sign leaves the stream able to read on; one at a letter
// or at the end does not, and the maps after it stay 0 without being read.
TEST_F(ShadeMapReadingTest, ReadsOnWhereALaterReadCanStillSucceed) {
    write_file("maps.txt", "1 4\n1 2 3\n- 5\nx 6\n");
    std::FILE* file = std::fopen("maps.txt", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_shade_maps(file, "PALETTE.MAP", &loaded_shade_maps), -1);
    std::fclose(file);
    ASSERT_EQ(loaded_shade_maps.map_count, 4);
    const int first_entries[] = {0, 5, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded_shade_maps.maps[i][0], first_entries[i]) << "map " << i;
    EXPECT_EQ(reported_map_problems(),
              "mapview: PALETTE.MAP: entry 0 of map 0 and the numbers after it are missing; they read as 0.\n");
}

}  // namespace
