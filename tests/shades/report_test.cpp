// shademaps' report and its picture: a map's figures, a map a row, and a report's name
// that would take the place of a file of the run refused before anything is written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "colour/colour_difference.h"

#include "shades_test_support.h"
#include "tests/support/colour_reference.h"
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

// The report's figures at 8 bits and under the preset, against the maps written beside
// it and each entry's ideal colour computed here: the fade, the inverted grey, the dark
// colour.
TEST_F(ShadesReportTest, MapsInEightBitsAndUnderThePresetJudgedAgainstTheirFades) {
    const std::string palette = write_palette(asymmetric_colors);
    const double dark[3] = {0x20, 0x40, 0x90};
    const struct {
        std::vector<std::string> options;
        int maps, colours;
        std::function<double(int component, double dark, int map, const Color8& colour)> ideal;
    } cases[] = {
        {{"--precision=8", "--levels=5"}, 5, 7,
         [](int c, double d, int k, const Color8&) { return std::floor((c * (5 - k) + d * k) / 5); }},
        {{"--preset=doom"}, 34, 256,
         [](int c, double d, int k, const Color8& colour) {
             if (k == 32)
                 return 255 - std::nearbyint(colour.red * 0.2126 + colour.green * 0.7152 + colour.blue * 0.0722);
             const double f = k == 33 ? 0 : (32 - k) / 32.0;
             return c * f + d * (1 - f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--to=204090", "--report=" + path("m.json"), "--format=raw", palette, path("out.raw")});
        const Outcome run = run_shademaps(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string maps = file_contents(path("out.raw"));
        ASSERT_EQ(maps.size(), static_cast<std::size_t>(c.maps * 256));
        const auto colour = [](int i) {
            return i < static_cast<int>(asymmetric_colors.size()) ? asymmetric_colors[static_cast<std::size_t>(i)] : Color8{0, 0, 0};
        };
        double sum = 0, largest = 0;
        for (int k = 0; k < c.maps; ++k)
            for (int i = 0; i < c.colours; ++i) {
                const Color8 from = colour(i);
                const ReferenceLab ideal = reference_lab(c.ideal(from.red, dark[0], k, from), c.ideal(from.green, dark[1], k, from),
                                                         c.ideal(from.blue, dark[2], k, from));
                const Color8 e = colour(static_cast<unsigned char>(maps[static_cast<std::size_t>(k * 256 + i)]));
                const ReferenceLab chosen = reference_lab(e.red, e.green, e.blue);
                const double delta_e = ciede2000({ideal.l, ideal.a, ideal.b}, {chosen.l, chosen.a, chosen.b});
                sum += delta_e;
                largest = std::max(largest, delta_e);
            }
        const std::string report = file_contents(path("m.json"));
        const std::size_t all_maps = report.find("\"cells\": ");
        ASSERT_NE(all_maps, std::string::npos) << report;
        EXPECT_EQ(std::stol(report.substr(all_maps + 9)), c.maps * c.colours);
        EXPECT_NEAR(std::stod(report.substr(report.find("\"mean\": ", all_maps) + 8)), sum / (c.maps * c.colours), 5e-5) << report;
        EXPECT_NEAR(std::stod(report.substr(report.find("\"max\": ", all_maps) + 7)), largest, 5e-5);
    }
}

TEST_F(ShadesReportTest, AReportInThePlaceOfTheOutputIsRefused) {
    const std::string palette = write_palette(asymmetric_colors);
    const Outcome run = run_shademaps({"--report=" + path("out.map"), palette, path("out.map")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "shademaps: " + path("out.map") + ": couldn't write: it is also the output.\n");
    EXPECT_EQ(file_contents(path("out.map")), "");
}

}  // namespace
