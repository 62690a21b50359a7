// shademaps' report and its picture: a map's figures, a map a row, and a report's name
// that would take the place of a file of the run refused before anything is written.
#include <gtest/gtest.h>

#include "shades_test_support.h"
#include "tests/support/png_reader.h"

namespace {

using ShadesReportTest = ShadesTest;

TEST_F(ShadesReportTest, EveryMapJudgedAndPictured) {
    const std::string palette = write_palette(asymmetric_colors);
    const Outcome run = run_shademaps({"--levels=2", "--report=" + path("m.json"), "--report-picture=" + path("m.png"), palette, path("out.map")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = file_contents(path("m.json"));
    // Map 0 is the colours themselves: no error, the repeated colour given its first index.
    EXPECT_NE(report.find("{\"map\": 0, \"mean\": 0.0000, \"max\": 0.0000, \"distinct\": 6}"), std::string::npos) << report;
    EXPECT_NE(report.find("\"maps_made_by\": \"fading to #000000, nearest by l1\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"cells\": 14,"), std::string::npos) << report;
    const RgbImage picture = read_png(path("m.png"));
    // 7 colours across and 2 maps down, 73 pixels a cell; map 0 black.
    EXPECT_EQ(picture.width, 7 * 73);
    ASSERT_GT(picture.height, 2 * 73);
    for (int x : {0, 300, 7 * 73 - 1})
        EXPECT_EQ(picture.rgb[3 * static_cast<std::size_t>(x) + 2], 4) << x;
}

TEST_F(ShadesReportTest, AReportInThePlaceOfTheOutputIsRefused) {
    const std::string palette = write_palette(asymmetric_colors);
    const Outcome run = run_shademaps({"--report=" + path("out.map"), palette, path("out.map")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "shademaps: " + path("out.map") + ": couldn't write: it is also the output.\n");
    EXPECT_EQ(file_contents(path("out.map")), "");
}

}  // namespace
