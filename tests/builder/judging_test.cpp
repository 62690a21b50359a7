// Judging a blend table: the figures, which colours each cell is measured between, the
// worst cells, duplicates and colours never chosen; the report's two forms; and the
// report and its picture as glazemix writes them, or refuses to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "colour/colour_difference.h"
#include "colour/engine_rules.h"
#include "judging/report_text.h"
#include "judging/table_judgement.h"
#include "test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/colour_reference.h"
#include "tests/support/png_reader.h"

namespace {

// Each case pins how a figure is picked from unsorted errors. An even count takes the median
// halfway between the two middle values, so {4, 1, 3, 2} gives 2.5. The 95th percentile is an
// element and not an interpolation: its rank is 0.95 times the count, rounded up, so 4 errors give
// rank 4 (3.8 rounded up) and the percentile equals the largest.
TEST(ErrorFigures, MeanMedianPercentileAndLargest) {
    const struct {
        std::vector<double> errors;
        double mean, median, p95, max;
    } cases[] = {
        {{1.5}, 1.5, 1.5, 1.5, 1.5},
        {{4, 1, 3, 2}, 2.5, 2.5, 4, 4},
        // Of 20, the 95th percentile is the 19th smallest; of 21, the 20th.
        {{20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 10.5, 10.5, 19, 20},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 10, 10, 19, 20},
    };
    for (const auto& c : cases) {
        const ErrorFigures f = error_figures(c.errors);
        EXPECT_EQ(f.cells, static_cast<long>(c.errors.size()));
        // The mean comes from a sum and a division, so it may differ in the last bits; the other
        // figures are elements, or the half-sum of two, and are compared exactly.
        EXPECT_DOUBLE_EQ(f.mean, c.mean);
        EXPECT_EQ(f.median, c.median);
        EXPECT_EQ(f.p95, c.p95);
        EXPECT_EQ(f.max, c.max);
    }
}

// A table of `n` x `n` entries as the builder holds one.
struct HeldTable {
    // The outer vector gets its full size before any row is filled, so the rows never move and the
    // pointers taken below stay good. A table points into its own holder: keep the holder alive
    // while the table is in use and don't copy it, since a copy's table would still point at the
    // original's rows.
    explicit HeldTable(const std::vector<std::vector<int>>& entries) : rows(entries.size()) {
        for (std::size_t r = 0; r < entries.size(); ++r) {
            rows[r].assign(entries[r].begin(), entries[r].end());
            pointers.push_back(rows[r].data());
        }
        // Set only after the last push_back, which may move the pointer array.
        table = {pointers.data(), static_cast<std::int16_t>(entries.size())};
    }
    // Owns the entries; the two members after it only point into this storage.
    std::vector<std::vector<std::int16_t>> rows;
    std::vector<std::int16_t*> pointers;
    BlendTable table;
};

// Results are compared with EXPECT_EQ, so the judgement has to arrive at exactly the same double
// as this direct calculation.
double delta_e(PaletteColor a, PaletteColor b) {
    return ciede2000(lab_colour(a), lab_colour(b));
}

// Black, white, red, black again: the mixes lie between, and no entry is right for one.
const Palette four = dac_palette({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 0}});

TEST(JudgeBlendTable, EachCellAgainstItsBlend) {
    // Not what a search gives: the judgement takes the table as it is.
    const HeldTable held({{0, 1, 2, 0}, {1, 1, 1, 0}, {2, 1, 2, 3}, {0, 0, 3, 3}});
    const TableJudgement j = judge_blend_table(&four, &default_blend_rules, &held.table);
    ASSERT_EQ(j.size, 4);
    ASSERT_EQ(j.errors.size(), 16u);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const PaletteColor a = four.colors[r], b = four.colors[c];
            const PaletteColor mix = {static_cast<std::uint8_t>((a.red + b.red) / 2), static_cast<std::uint8_t>((a.green + b.green) / 2),
                                      static_cast<std::uint8_t>((a.blue + b.blue) / 2)};
            EXPECT_EQ(j.errors[static_cast<std::size_t>(4 * r + c)], delta_e(mix, four.colors[held.rows[r][c]])) << r << " " << c;
        }
    EXPECT_EQ(j.figures.cells, 16);
    EXPECT_DOUBLE_EQ(j.figures.max, *std::max_element(j.errors.begin(), j.errors.end()));
    // A symmetric table lists each pair once, as its cell below the diagonal, worst first.
    ASSERT_EQ(j.worst.size(), 10u);
    for (std::size_t k = 0; k < j.worst.size(); ++k) {
        EXPECT_GE(j.worst[k].row, j.worst[k].column);
        EXPECT_EQ(j.worst[k].delta_e, j.errors[static_cast<std::size_t>(4 * j.worst[k].row + j.worst[k].column)]);
        if (k > 0) {
            EXPECT_GE(j.worst[k - 1].delta_e, j.worst[k].delta_e);
        }
    }
    EXPECT_EQ(j.worst[0].row, 3);  // black (the second) and white mixed, given black
    EXPECT_EQ(j.worst[0].column, 1);
    EXPECT_EQ(j.worst[0].chosen, 0);
    EXPECT_EQ(j.worst[0].ideal.red, 125);  // 31 in DAC units
    EXPECT_EQ(j.duplicates, (std::vector<std::vector<int>>{{0, 3}}));
    // Off the diagonal every index appears; with index 3 only on it, 3 would be unused.
    EXPECT_TRUE(j.never_chosen.empty());
    const HeldTable diagonal_only({{0, 1, 2, 0}, {1, 1, 1, 0}, {2, 1, 2, 0}, {0, 0, 0, 3}});
    EXPECT_EQ(judge_blend_table(&four, &default_blend_rules, &diagonal_only.table).never_chosen, std::vector<int>{3});
}

TEST(JudgeBlendTable, AnUnsymmetricTableListsBothCellsOfAPair) {
    BlendRules rules = default_blend_rules;
    rules.ratio = 25;
    const HeldTable held({{0, 0}, {0, 1}});
    const Palette two = dac_palette({{0, 0, 0}, {255, 255, 255}});
    const TableJudgement j = judge_blend_table(&two, &rules, &held.table);
    ASSERT_EQ(j.worst.size(), 4u);
    // [0][1] holds 25 % of black and 75 % of white (47 in DAC units, 190 in 8 bits),
    // [1][0] the other way round (15, 60).
    EXPECT_EQ(j.worst[0].row, 0);
    EXPECT_EQ(j.worst[0].column, 1);
    EXPECT_EQ(j.worst[0].ideal.red, 190);
    EXPECT_EQ(j.worst[1].row, 1);
    EXPECT_EQ(j.worst[1].ideal.red, 60);
    EXPECT_EQ(j.worst[1].delta_e, delta_e({15, 15, 15}, {0, 0, 0}));
}

// CIEDE2000 between two colours of 8-bit components (fractions allowed), their CIELAB
// coordinates by the definition.
double reference_delta_e(IdealColour a, IdealColour b) {
    const ReferenceLab x = reference_lab(a.red, a.green, a.blue), y = reference_lab(b.red, b.green, b.blue);
    return ciede2000({x.l, x.a, x.b}, {y.l, y.a, y.b});
}

IdealColour as_ideal(Color8 c) {
    return {static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue)};
}

// The colours as a file gives them, 8 bits a component, black after them.
Palette eight_bit_palette(const std::vector<Color8>& colors) {
    Palette palette{};
    for (std::size_t i = 0; i < colors.size(); ++i)
        palette.colors[i] = {static_cast<std::uint8_t>(colors[i].red), static_cast<std::uint8_t>(colors[i].green),
                             static_cast<std::uint8_t>(colors[i].blue)};
    return palette;
}

// Black and a near black that the DAC shows alike, white, a purple.
const std::vector<Color8> near_blacks = {{0, 0, 0}, {3, 3, 3}, {255, 255, 255}, {130, 20, 200}};

TEST(JudgeBlendTable, InEightBitsEachCellAgainstItsEightBitBlend) {
    const Palette palette = eight_bit_palette(near_blacks);
    const HeldTable held({{0, 1, 0, 3}, {1, 1, 1, 3}, {0, 1, 2, 3}, {3, 3, 3, 3}});
    const struct {
        BlendMode mode;
        int (*component)(int a, int b);
    } modes[] = {
        {blend_mix, [](int a, int b) { return (a + b) / 2; }},
        {blend_multiply, [](int a, int b) { return a * b / 255; }},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        BlendRules rules = default_blend_rules;
        rules.mode = m.mode;
        rules.nearest.eight_bit = true;
        const TableJudgement j = judge_blend_table(&palette, &rules, &held.table);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const Color8 a = near_blacks[static_cast<std::size_t>(r)], b = near_blacks[static_cast<std::size_t>(c)];
                const IdealColour ideal = {static_cast<double>(m.component(a.red, b.red)),
                                           static_cast<double>(m.component(a.green, b.green)),
                                           static_cast<double>(m.component(a.blue, b.blue))};
                const Color8 chosen = near_blacks[static_cast<std::size_t>(held.rows[r][c])];
                EXPECT_NEAR(j.errors[static_cast<std::size_t>(4 * r + c)], reference_delta_e(ideal, as_ideal(chosen)), 1e-9)
                    << r << " " << c;
            }
        EXPECT_TRUE(j.duplicates.empty());
    }
    // Black and white mixed: 127 in 8 bits, where the DAC's mix is 31 (125); and the
    // near black, a duplicate of black in DAC units, is a colour of its own.
    BlendRules rules = default_blend_rules;
    rules.nearest.eight_bit = true;
    const TableJudgement eight = judge_blend_table(&palette, &rules, &held.table);
    const Palette dac = dac_palette(near_blacks);
    const TableJudgement six = judge_blend_table(&dac, &default_blend_rules, &held.table);
    const auto cell = [](const TableJudgement& j, int r, int c) {
        return *std::find_if(j.worst.begin(), j.worst.end(), [&](const CellJudgement& x) { return x.row == r && x.column == c; });
    };
    EXPECT_EQ(cell(eight, 2, 0).ideal.red, 127);
    EXPECT_EQ(cell(six, 2, 0).ideal.red, 125);
    EXPECT_EQ(six.duplicates, (std::vector<std::vector<int>>{{0, 1}}));
    EXPECT_NE(eight.figures.mean, six.figures.mean);
}

// A Boom-family translucency map's cells against the engine's unrounded mix.
TEST(JudgeBoomTable, EachCellAgainstTheUnroundedMix) {
    const std::vector<Color8> colours = {{0, 0, 0}, {200, 100, 50}, {10, 250, 77}};
    const Palette palette = eight_bit_palette(colours);
    const HeldTable held({{0, 1, 1}, {0, 1, 2}, {2, 2, 2}});
    for (const int percent : {66, 50}) {
        SCOPED_TRACE(percent);
        static BoomTranslucency boom;
        prepare_boom_translucency(&boom, &palette, percent);
        const TableJudgement j = judge_boom_table(&boom, &held.table);
        // The column colour weighs floor(P x 4096 / 100) 4096ths; at 50 % both alike.
        const double over = percent * 4096 / 100, under = 4096 - over;
        ASSERT_EQ(j.worst.size(), percent == 50 ? 6u : 9u);
        for (const CellJudgement& cell : j.worst) {
            const Color8 a = colours[static_cast<std::size_t>(cell.row)], b = colours[static_cast<std::size_t>(cell.column)];
            const IdealColour ideal = {(under * a.red + over * b.red) / 4096, (under * a.green + over * b.green) / 4096,
                                       (under * a.blue + over * b.blue) / 4096};
            EXPECT_EQ(cell.ideal.red, ideal.red);
            EXPECT_EQ(cell.ideal.green, ideal.green);
            EXPECT_EQ(cell.ideal.blue, ideal.blue);
            EXPECT_NEAR(cell.delta_e, reference_delta_e(ideal, as_ideal(colours[cell.chosen])), 1e-9);
        }
    }
}

// Formats with the four decimals the report prints, so the expected text can be built from
// computed values.
std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

TEST(Report, JsonAndTextOfATwoColourTable) {
    const Palette two = dac_palette({{0, 0, 0}, {255, 255, 255}});
    const HeldTable held({{0, 0}, {0, 1}});
    const TableJudgement j = judge_blend_table(&two, &default_blend_rules, &held.table);
    const std::string e = figure(delta_e({31, 31, 31}, {0, 0, 0}));
    const std::string mean = figure(delta_e({31, 31, 31}, {0, 0, 0}) / 2);
    const ReportSubject subject = {"glazemix", "two \"q\".txt", &two, false, blend_rules_description(&default_blend_rules),
                                   nullptr};
    EXPECT_EQ(blend_table_report(subject, j, nullptr, true),
              "{\n"
              "  \"program\": \"glazemix\",\n"
              "  \"palette\": \"two \\\"q\\\".txt\",\n"
              "  \"table\": \"50 % mix, nearest by l1\",\n"
              "  \"size\": 2,\n"
              "  \"yardstick\": \"CIEDE2000\",\n"
              "  \"cells\": 4,\n"
              "  \"mean\": " + mean + ",\n"
              "  \"median\": " + mean + ",\n"
              "  \"p95\": " + e + ",\n"
              "  \"max\": " + e + ",\n"
              "  \"worst\": [\n"
              "    {\"row\": 1, \"column\": 0, \"chosen\": 0, \"ideal\": [125, 125, 125], \"chosen_colour\": [0, 0, 0], "
              "\"delta_e\": " + e + "},\n"
              "    {\"row\": 0, \"column\": 0, \"chosen\": 0, \"ideal\": [0, 0, 0], \"chosen_colour\": [0, 0, 0], \"delta_e\": 0.0000},\n"
              "    {\"row\": 1, \"column\": 1, \"chosen\": 1, \"ideal\": [255, 255, 255], \"chosen_colour\": [255, 255, 255], "
              "\"delta_e\": 0.0000}\n"
              "  ],\n"
              "  \"never_chosen\": [1],\n"
              "  \"duplicates\": []\n"
              "}\n");
    const std::string text = blend_table_report(subject, j, &j, false);
    EXPECT_TRUE(text.starts_with("glazemix: two \"q\".txt: a blend table of 2 x 2 cells, 50 % mix, nearest by l1.\n"));
    EXPECT_NE(text.find("\n  now"), std::string::npos);
    EXPECT_NE(text.find("\n  before"), std::string::npos);
    EXPECT_NE(text.find("     1       0       0  #7d7d7d  #000000"), std::string::npos) << text;
    EXPECT_NE(text.find("Duplicates: none"), std::string::npos);
    EXPECT_NE(text.find("Never chosen off the diagonal: 1 index: 1.\n"), std::string::npos) << text;
}

TEST(Report, UnroundedIdealColoursExactInJsonAndRoundedInText) {
    const Palette palette = eight_bit_palette({{0, 0, 0}, {200, 100, 50}});
    static BoomTranslucency boom;
    prepare_boom_translucency(&boom, &palette, 66);
    const HeldTable held({{0, 0}, {1, 1}});
    const TableJudgement j = judge_boom_table(&boom, &held.table);
    const ReportSubject subject = {"glazemix", "p.txt", &palette, true, "--preset=boom", nullptr};
    const std::string json = blend_table_report(subject, j, nullptr, true);
    // [0][1]: 2703 4096ths of (200, 100, 50); the colour chosen as the palette holds it.
    EXPECT_NE(json.find("{\"row\": 0, \"column\": 1, \"chosen\": 0, \"ideal\": [131.982421875, 65.9912109375, 32.99560546875], "
                        "\"chosen_colour\": [0, 0, 0], "),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"ideal\": [0, 0, 0], "), std::string::npos);
    EXPECT_NE(json.find("\"chosen_colour\": [200, 100, 50], "), std::string::npos);
    const std::string text = blend_table_report(subject, j, nullptr, false);
    EXPECT_NE(text.find("     0       1       0  #844221  #000000"), std::string::npos) << text;
    EXPECT_NE(text.find("(ideal colours rounded to whole 8-bit values; the JSON report gives them unrounded)"),
              std::string::npos);
}

class GlazemixJudging : public testing::Test {
protected:
    ScratchDirectory scratch;

    // Runs the program inside the scratch directory, so the plain file names in the arguments and
    // in the expected messages refer to files there. The settings are added to the headless
    // environment, not put in its place.
    ChildEnd run(const std::vector<std::string>& arguments, const std::vector<std::string>& settings = {}) {
        ChildLaunch launch;
        launch.arguments = {GLAZEMIX_PROGRAM};
        launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
        launch.environment = {"VGA_VIDEO=headless"};
        launch.environment.insert(launch.environment.end(), settings.begin(), settings.end());
        launch.directory = scratch.directory;
        return run_child(launch);
    }
};

TEST_F(GlazemixJudging, ReportAndPictureBesideTheTable) {
    write_file(scratch.path("pal.txt"), "2\n0 0 0\n255 255 255\n");
    const ChildEnd end = run({"--report=r.json", "--report-picture=r.png", "pal.txt", "out.map"});
    // A finished build exits with 255, and so does one stopped by a key; the empty error output is
    // what tells them apart.
    EXPECT_EQ(end.status, 255) << end.errors;
    EXPECT_EQ(end.errors, "");
    const std::string report = file_contents(scratch.path("r.json"));
    EXPECT_NE(report.find("\"cells\": 4,"), std::string::npos) << report;
    EXPECT_NE(report.find("\"never_chosen\": [1],"), std::string::npos) << report;
    const RgbImage picture = read_png(scratch.path("r.png"));
    // Two cells across, each a square of 256 pixels; the scale below them.
    ASSERT_EQ(picture.width, 512);
    // Makes sure the scale's row sampled below, y = 522, lies within the picture before it is
    // indexed.
    ASSERT_GT(picture.height, 512 + 12);
    // Three bytes a pixel, row after row, with the width of 512 asserted above: pixel (10, 300)
    // starts at 3 * (300 * 512 + 10) = 460830.
    const auto pixel = [&](int x, int y) {
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x));
        return std::vector<int>{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
    };
    EXPECT_EQ(pixel(10, 10), (std::vector<int>{0, 0, 4}));          // [0][0]: no error
    EXPECT_EQ(pixel(300, 300), (std::vector<int>{0, 0, 4}));        // [1][1]
    EXPECT_EQ(pixel(10, 300), (std::vector<int>{252, 255, 164}));   // [1][0]: the worst
    EXPECT_EQ(pixel(300, 10), (std::vector<int>{252, 255, 164}));
    EXPECT_EQ(pixel(8, 512 + 8 + 2), (std::vector<int>{0, 0, 4}));  // the scale's start
    // The scale is inset by 8 pixels on both sides, so its last column is 512 - 8 - 1 = 503.
    EXPECT_EQ(pixel(503, 512 + 8 + 2), (std::vector<int>{252, 255, 164}));
}

// A figure of a JSON report, the first after `after`.
double json_figure(const std::string& report, const std::string& name, const std::string& after = "") {
    const std::size_t at = report.find("\"" + name + "\": ", report.find(after));
    return at == std::string::npos ? -1 : std::stod(report.substr(at + name.size() + 4));
}

// The report's figures at 8 bits and under the engines' rule, against the table written
// beside it and each cell's ideal colour computed here.
TEST_F(GlazemixJudging, ReportsInEightBitsAndUnderThePreset) {
    write_file(scratch.path("pal.txt"), source_palette_text(near_blacks));
    const struct {
        std::vector<std::string> options;
        int size;
        const char* made_by;
        std::function<IdealColour(Color8, Color8)> ideal;
    } cases[] = {
        {{"--precision=8"}, 4, "50 % mix, nearest by l1, in 8 bits",
         [](Color8 a, Color8 b) {
             return IdealColour{static_cast<double>((a.red + b.red) / 2), static_cast<double>((a.green + b.green) / 2),
                                static_cast<double>((a.blue + b.blue) / 2)};
         }},
        {{"--preset=boom", "--ratio=30"}, 256, "--preset=boom, 30 % of the column colour over the row colour",
         [](Color8 a, Color8 b) {
             // 1228 4096ths of the column colour.
             return IdealColour{(2868.0 * a.red + 1228.0 * b.red) / 4096, (2868.0 * a.green + 1228.0 * b.green) / 4096,
                                (2868.0 * a.blue + 1228.0 * b.blue) / 4096};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--report=r.json", "--format=raw", "pal.txt", "out.raw"});
        const ChildEnd end = run(arguments);
        ASSERT_EQ(end.status, 255) << end.errors;
        EXPECT_EQ(end.errors, "");
        const std::string table = file_contents(scratch.path("out.raw"));
        ASSERT_EQ(table.size(), static_cast<std::size_t>(c.size * c.size));
        const auto colour = [&](int i) { return i < 4 ? near_blacks[static_cast<std::size_t>(i)] : Color8{0, 0, 0}; };
        double sum = 0, largest = 0;
        for (int r = 0; r < c.size; ++r)
            for (int col = 0; col < c.size; ++col) {
                const auto chosen = static_cast<unsigned char>(table[static_cast<std::size_t>(r * c.size + col)]);
                const double e = reference_delta_e(c.ideal(colour(r), colour(col)), as_ideal(colour(chosen)));
                sum += e;
                largest = std::max(largest, e);
            }
        const std::string report = file_contents(scratch.path("r.json"));
        EXPECT_NE(report.find(std::string("\"table\": \"") + c.made_by), std::string::npos) << report;
        EXPECT_NEAR(json_figure(report, "mean"), sum / (c.size * c.size), 5e-5) << report;
        EXPECT_NEAR(json_figure(report, "max"), largest, 5e-5);
    }
}

TEST_F(GlazemixJudging, AReportThatCannotBeWrittenTouchesNothing) {
    write_file(scratch.path("pal.txt"), "2\n0 0 0\n255 255 255\n");
    mkdir(scratch.path("folder").c_str(), 0755);
    // Two kinds of refusal: paths that can't be opened for writing, and paths that clash with
    // another file of the run. "./out.map" shows that a clash is found even when the same file is
    // spelled differently.
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--report=folder"}, "glazemix: folder: couldn't write: Is a directory.\n"},
        {{"--report-picture=none/p.png"}, "glazemix: none/p.png: couldn't write: No such file or directory.\n"},
        {{"--report=pal.txt"}, "glazemix: pal.txt: couldn't write: it is also the palette.\n"},
        {{"--report=./out.map"}, "glazemix: ./out.map: couldn't write: it is also the output.\n"},
        {{"--report=r.txt", "--report-picture=r.txt"}, "glazemix: r.txt: couldn't write: it is also another file of the run.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Written afresh for each case, so that one case can't hide or cause damage seen in the
        // next.
        write_file(scratch.path("out.map"), "old");
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"pal.txt", "out.map"});
        const ChildEnd end = run(arguments);
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.errors, c.message);
        EXPECT_EQ(end.output, "");
        EXPECT_EQ(file_contents(scratch.path("out.map")), "old");
        EXPECT_EQ(file_contents(scratch.path("pal.txt")), "2\n0 0 0\n255 255 255\n");
        // The exact list of names also rules out a partly written report or a temporary file left
        // behind.
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"folder", "out.map", "pal.txt"}));
    }
}

// The table's file and the report are treated differently when a key stops the build: the table is
// already begun and keeps its header, while the old report must survive whole.
TEST_F(GlazemixJudging, AStoppedBuildLeavesTheReportAsItWas) {
    write_file(scratch.path("pal.txt"), "2\n0 0 0\n255 255 255\n");
    write_file(scratch.path("r.txt"), "old report");
    // The setting supplies the keystroke, so the stop needs no one at the keyboard.
    const ChildEnd end = run({"--report=r.txt", "pal.txt", "out.map"}, {"VGA_KEYS=0"});
    EXPECT_EQ(end.status, 255);
    EXPECT_EQ(end.errors, "glazemix: out.map: stopped by a keystroke; the file holds the header alone.\n"
                          "glazemix: r.txt: stopped by a keystroke; the file is left as it was.\n");
    EXPECT_EQ(file_contents(scratch.path("r.txt")), "old report");
}

}  // namespace
