// New colours for free entries: the search itself, the palette files it writes, and
// glazemix's --free and --suggest with the report's figures before and after.
#include <gtest/gtest.h>

#include <cstdio>

#include "judging/computed_table.h"
#include "judging/palette_suggestions.h"
#include "judging/table_judgement.h"
#include "palette/palette_file.h"
#include "palette/palette_writers.h"
#include "test_support.h"
#include "tests/support/child_process.h"

namespace {

// Compares DAC units, so two 8-bit colours that differ only in the low two bits of a channel count
// as the same once converted.
bool same_colour(PaletteColor a, PaletteColor b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Each palette is judged by the table computed for it under the given rules, so two results
// compare the palettes themselves. Lower is better.
double mean_error(const Palette& palette, int count, const BlendRules& rules) {
    ComputedTable table;
    compute_blend_table(&palette, static_cast<std::int16_t>(count), &rules, &table);
    return judge_blend_table(&palette, &rules, &table.table).figures.mean;
}

TEST(PaletteWriters, EveryKindReadsBackAsWritten) {
    const Palette palette = dac_palette({{0, 0, 0}, {255, 255, 255}, {12, 200, 99}, {255, 0, 128}, {4, 8, 252}});
    const struct {
        const char* name;
        PaletteFileKind kind;
        const char* start;
    } kinds[] = {{"new.gpl", PaletteFileKind::gimp, "GIMP Palette\nName: the title\n"},
                 {"NEW.PAL", PaletteFileKind::jasc, "JASC-PAL\r\n0100\r\n5\r\n0 0 0\r\n"},
                 {"out/new.hex", PaletteFileKind::hex, "000000\nffffff\n"},
                 {"new.txt", PaletteFileKind::own_text, "5\n0 0 0\n255 255 255\n"},
                 {"new", PaletteFileKind::own_text, "5\n"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        PaletteFileKind kind{};
        ASSERT_TRUE(palette_kind_of_name(k.name, &kind));
        EXPECT_EQ(kind, k.kind);
        const std::string text = palette_file_text(&palette, 5, kind, "the title", false);
        EXPECT_TRUE(text.starts_with(k.start)) << text;
        std::FILE* file = stream_holding(text);
        Palette read{};
        ASSERT_EQ(read_palette_file(&read, file, &default_palette_read_options), 5);
        std::fclose(file);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(same_colour(read.colors[i], palette.colors[i])) << i;
    }
    for (const char* refused : {"new.png", "NEW.BMP", "x.gif", "x.pcx", "x.act", "x.wad", "x.lmp", "x.raw", "x.dat"}) {
        PaletteFileKind kind{};
        EXPECT_FALSE(palette_kind_of_name(refused, &kind)) << refused;
    }
}

TEST(SuggestColours, AFreeEntryServesTheBlendsTheOthersMiss) {
    // Black, white and a copy of black: the mixes of black and white, a mid grey, are
    // served by neither.
    // In DAC units and in 8 bits.
    BlendRules eight_bit = default_blend_rules;
    eight_bit.nearest.eight_bit = true;
    const struct {
        Palette given;
        BlendRules rules;
    } cases[] = {
        {dac_palette({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 0, 0}}), default_blend_rules},
        {Palette{{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 0, 0}}}, eight_bit},
    };
    for (const auto& [given, rules] : cases) {
        SCOPED_TRACE(rules.nearest.eight_bit);
        const bool free[palette_entries] = {false, false, true, false};
        Palette suggested = given;
        suggest_colours(&suggested, 4, &rules, free);
        for (int i : {0, 1, 3})
            EXPECT_TRUE(same_colour(suggested.colors[i], given.colors[i])) << i;
        EXPECT_FALSE(same_colour(suggested.colors[2], given.colors[2]));
        EXPECT_LT(mean_error(suggested, 4, rules), 0.8 * mean_error(given, 4, rules));
        // The same every time.
        Palette again = given;
        suggest_colours(&again, 4, &rules, free);
        EXPECT_TRUE(same_colour(again.colors[2], suggested.colors[2]));
    }
}

TEST(SuggestColours, NeverWorseThanTheColoursGiven) {
    const Palette dac = random_palette(21, 63), eight_bit = random_palette(21, 255);
    const NearestRules lab = {metric_lab, {}};
    NearestRules eight_bit_l1 = default_nearest_rules, eight_bit_ciede2000 = {metric_ciede2000, {}};
    eight_bit_l1.eight_bit = eight_bit_ciede2000.eight_bit = true;
    const struct {
        BlendRules rules;
        const Palette& palette;
    } cases[] = {
        {default_blend_rules, dac},
        {BlendRules{blend_add, 50, false, default_nearest_rules}, dac},
        {BlendRules{blend_mix, 25, true, lab}, dac},
        {BlendRules{blend_mix, 50, false, eight_bit_l1}, eight_bit},
        {BlendRules{blend_screen, 50, false, eight_bit_ciede2000}, eight_bit},
    };
    for (const auto& [rules, palette] : cases) {
        SCOPED_TRACE(rules.mode);
        bool free[palette_entries] = {};
        free[3] = free[11] = true;
        Palette suggested = palette;
        suggest_colours(&suggested, 24, &rules, free);
        EXPECT_LE(mean_error(suggested, 24, rules), mean_error(palette, 24, rules));
        for (int i = 0; i < 256; ++i) {
            EXPECT_TRUE(free[i] || same_colour(suggested.colors[i], palette.colors[i])) << i;
        }
    }
}

TEST(SuggestColours, TheSameColoursEveryWayTheSearchWeighsPairs) {
    // What the search suggested when it weighed every pair by the metric's formula in
    // full: a bound that let it skip a pair that could change a decision changes them.
    const std::vector<Color8> colours = {
        {165, 77, 202}, {24, 37, 48},   {187, 29, 109}, {19, 44, 222},  {0, 0, 0},      {46, 217, 30},
        {63, 114, 31},  {203, 25, 113}, {23, 68, 148},  {0, 0, 0},      {157, 92, 52},  {96, 190, 49},
        {32, 30, 105},  {254, 218, 160}, {238, 232, 185}, {153, 127, 92}, {124, 41, 153}, {0, 0, 0},
        {147, 37, 60},  {214, 84, 175}, {77, 250, 215}, {20, 39, 160},  {174, 179, 254}, {233, 35, 47}};
    Palette eight_bit{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        eight_bit.colors[i] = {static_cast<std::uint8_t>(colours[i].red), static_cast<std::uint8_t>(colours[i].green),
                               static_cast<std::uint8_t>(colours[i].blue)};
    const struct {
        Metric metric;
        bool eight_bit;
        PaletteColor suggested[3];
    } cases[] = {
        {metric_l1, false, {{35, 56, 22}, {11, 32, 31}, {23, 20, 31}}},
        {metric_rgb, false, {{31, 49, 35}, {38, 21, 29}, {25, 34, 41}}},
        {metric_lab, false, {{45, 32, 39}, {27, 32, 28}, {28, 15, 22}}},
        {metric_oklab, false, {{28, 31, 37}, {29, 8, 24}, {23, 31, 20}}},
        {metric_ciede2000, false, {{26, 18, 24}, {29, 34, 40}, {21, 32, 27}}},
        {metric_l1, true, {{130, 36, 98}, {118, 201, 63}, {108, 135, 200}}},
        {metric_rgb, true, {{155, 92, 122}, {111, 138, 163}, {108, 165, 112}}},
        {metric_lab, true, {{157, 111, 132}, {92, 66, 95}, {102, 134, 122}}},
        {metric_oklab, true, {{121, 130, 140}, {92, 16, 89}, {142, 52, 108}}},
        {metric_ciede2000, true, {{125, 45, 102}, {113, 132, 152}, {207, 132, 144}}},
    };
    bool free[palette_entries] = {};
    free[4] = free[9] = free[17] = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metric << (c.eight_bit ? " in 8 bits" : " in DAC units"));
        BlendRules rules = default_blend_rules;
        rules.nearest.metric = c.metric;
        rules.nearest.eight_bit = c.eight_bit;
        Palette palette = c.eight_bit ? eight_bit : dac_palette(colours);
        suggest_colours(&palette, static_cast<std::int16_t>(colours.size()), &rules, free);
        int k = 0;
        for (const int i : {4, 9, 17}) {
            const PaletteColor got = palette.colors[i], wanted = c.suggested[k++];
            EXPECT_TRUE(same_colour(got, wanted)) << i << ": " << int{got.red} << " " << int{got.green} << " "
                                                  << int{got.blue};
        }
    }
}

// Runs the built program as a child process for each call, with the scratch directory as its
// working directory, so the tests see what a user would: exit status, error text and files.
class GlazemixSuggestions : public testing::Test {
protected:
    ScratchDirectory scratch;

    ChildEnd run(std::vector<std::string> arguments) {
        ChildLaunch launch;
        // The program's own path comes first and the caller's arguments follow. File names among
        // them can be relative, because the child starts in the scratch directory.
        launch.arguments = {GLAZEMIX_PROGRAM};
        launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
        launch.environment = {"VGA_VIDEO=headless"};
        launch.directory = scratch.directory;
        return run_child(launch);
    }
};

TEST_F(GlazemixSuggestions, ThePaletteItsTableAndTheFiguresBefore) {
    // At 8 bits, 131 and 1 are no DAC values: a palette taken through DAC units loses them.
    write_file(scratch.path("pal.txt"), "4\n0 0 0\n255 255 255\n0 0 0\n255 1 131\n");
    PaletteReadOptions eight_bit = default_palette_read_options;
    eight_bit.eight_bit = true;
    const struct {
        std::vector<std::string> options;
        PaletteReadOptions reading;
        Palette given;
    } cases[] = {
        {{}, default_palette_read_options, dac_palette({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 1, 131}})},
        {{"--precision=8"}, eight_bit, Palette{{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 1, 131}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.size());
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--free=2", "--suggest=new.pal", "--report=r.json", "pal.txt", "out.map"});
        const ChildEnd end = run(arguments);
        ASSERT_EQ(end.status, 255) << end.errors;
        EXPECT_EQ(end.errors, "");
        std::FILE* file = std::fopen(scratch.path("new.pal").c_str(), "r");
        ASSERT_NE(file, nullptr);
        Palette suggested{};
        ASSERT_EQ(read_palette_file(&suggested, file, &c.reading), 4);
        std::fclose(file);
        for (int i : {0, 1, 3})
            EXPECT_TRUE(same_colour(suggested.colors[i], c.given.colors[i])) << i;
        EXPECT_FALSE(same_colour(suggested.colors[2], c.given.colors[2]));
        // OUTPUT holds the table of the palette suggested, at the precision in use.
        expect_blend_table(suggested, 4, table_from_file(file_contents(scratch.path("out.map")), 4));
        const std::string report = file_contents(scratch.path("r.json"));
        const std::size_t before = report.find("\"before\": {");
        ASSERT_NE(before, std::string::npos) << report;
        EXPECT_NE(report.find("\"mean\"", before), std::string::npos);
    }
}

TEST_F(GlazemixSuggestions, MistakesTouchNothing) {
    // The two options need each other, and the list is checked twice: 2-256 fails as a list
    // because indexes end at 255, while 4 is a valid index that fails only against this palette,
    // whose last entry is 3.
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--free=2"}, "glazemix: --free: names the entries for --suggest=FILE, which is not given.\n"},
        {{"--suggest=new.gpl"}, "glazemix: --suggest: needs --free=LIST, the entries whose colours may change.\n"},
        {{"--free=2", "--suggest=new.png"},
         "glazemix: --suggest: 'new.png' names a kind of file that holds no text palette; name a .gpl, .pal, .hex or "
         "other text file.\n"},
        {{"--free=2-256", "--suggest=new.gpl"},
         "glazemix: --free: '2-256' is not a list of indexes 0 to 255 and ranges such as 224-255.\n"},
        {{"--free=4", "--suggest=new.gpl"},
         "glazemix: pal.txt: couldn't suggest colours: --free lists entry 4, beyond the palette's 4 colours.\n"},
        {{"--free=2", "--suggest=pal.txt"}, "glazemix: pal.txt: couldn't write: it is also the palette.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Both files are written afresh for each case, so one that damaged them could not affect
        // the cases after it.
        write_file(scratch.path("pal.txt"), "4\n0 0 0\n255 255 255\n0 0 0\n255 0 0\n");
        write_file(scratch.path("out.map"), "old");
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"pal.txt", "out.map"});
        const ChildEnd end = run(arguments);
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.errors, c.message);
        EXPECT_EQ(file_contents(scratch.path("out.map")), "old");
        EXPECT_EQ(file_contents(scratch.path("pal.txt")), "4\n0 0 0\n255 255 255\n0 0 0\n255 0 0\n");
        // The directory holds just the two files it began with: no palette was written under the
        // suggested name, and no temporary file was left behind.
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.map", "pal.txt"}));
    }
}

}  // namespace
