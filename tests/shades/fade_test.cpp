// The fade maps against the formula computed plainly: every entry of every map, the
// padding of a short palette included, for several level counts and targets.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <vector>

#include "colour/nearest_search.h"
#include "palette/source_palette.h"
#include "shades/shade_fades.h"
#include "shades_test_support.h"

namespace {

struct FadeCase {
    const char* name;
    int levels;
    PaletteColor target;
};

void PrintTo(const FadeCase& c, std::ostream* out) {
    *out << c.name;
}

ShadeTables tables;

std::vector<int> made_map(int level) {
    return std::vector<int>(tables.fades[level], tables.fades[level] + palette_entries);
}

class FadeTest : public testing::TestWithParam<FadeCase> {};

TEST_P(FadeTest, EveryEntryIsTheNearestColourToItsFadedColour) {
    const FadeCase& c = GetParam();
    const Palette palette = dac_palette(asymmetric_colors);
    const int count = static_cast<int>(asymmetric_colors.size());

    make_fade_maps(&tables, &palette, static_cast<std::int16_t>(count), c.target, static_cast<std::int16_t>(c.levels),
                   &default_nearest_rules);

    for (int k = 0; k < c.levels; ++k)
        ASSERT_EQ(made_map(k), plain_fade_map(palette, count, c.target, k, c.levels)) << "map " << k;
}

INSTANTIATE_TEST_SUITE_P(Fades, FadeTest,
                         testing::Values(FadeCase{"to_black_in_32", 32, {0, 0, 0}},
                                         FadeCase{"to_fog_in_5", 5, {32, 36, 40}},
                                         FadeCase{"to_red_in_3", 3, {63, 0, 0}},
                                         FadeCase{"one_level", 1, {63, 63, 63}},
                                         FadeCase{"to_an_odd_colour_in_256", 256, {17, 40, 3}}),
                         [](const testing::TestParamInfo<FadeCase>& c) { return std::string(c.param.name); });

TEST(FadeMaps, MapZeroIsThePaletteItselfWithTheLowestIndexOfARepeatedColour) {
    const Palette palette = dac_palette(asymmetric_colors);

    make_fade_maps(&tables, &palette, 7, PaletteColor{63, 63, 63}, 4, &default_nearest_rules);

    const std::vector<int> first = made_map(0);
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 7), (std::vector<int>{0, 1, 2, 3, 4, 1, 6}));
    // The padding is black: its entries are the nearest of the seven to black, then to
    // black faded towards white.
    EXPECT_EQ(first[7], plain_nearest(palette, 7, {0, 0, 0}));
    EXPECT_EQ(first[255], first[7]);
    EXPECT_EQ(made_map(3)[200], plain_nearest(palette, 7, {47, 47, 47}));
}

TEST(FadeMaps, ExamplePaletteFadesAsThePlainComputationSays) {
    Palette palette;
    std::FILE* file = std::fopen(EXAMPLES_DIRECTORY "/vga-default.txt", "r");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(read_source_palette(&palette, file), 256);
    std::fclose(file);

    make_fade_maps(&tables, &palette, 256, PaletteColor{0, 0, 0}, 32, &default_nearest_rules);

    for (int k = 0; k < 32; ++k)
        ASSERT_EQ(made_map(k), plain_fade_map(palette, 256, {0, 0, 0}, k, 32)) << "map " << k;
}

// The rules are glazemix's: an excluded index is never chosen, so the colour 5 shares
// with 1 now maps to 5 itself, and every entry is the nearest of those left.
TEST(FadeMaps, ExcludedIndexesAreNeverChosen) {
    const Palette palette = dac_palette(asymmetric_colors);
    NearestRules rules = default_nearest_rules;
    rules.excluded[1] = true;
    rules.excluded[4] = true;
    // The same palette with 1 and 4 far from every 6-bit colour: never the nearest.
    Palette searched = palette;
    searched.colors[1] = searched.colors[4] = PaletteColor{255, 255, 255};

    make_fade_maps(&tables, &palette, 7, PaletteColor{0, 0, 0}, 8, &rules);

    EXPECT_EQ(tables.fades[0][5], 5);
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < palette_entries; ++i)
            ASSERT_EQ(tables.fades[k][i], plain_nearest(searched, 7, faded_color(palette.colors[i], {0, 0, 0},
                                                                              static_cast<std::int16_t>(k), 8)))
                << "map " << k << ", entry " << i;
}

// A metric other than l1 gives other maps; which ones is glazemix's search to say, and
// the same call answers for both programs.
TEST(FadeMaps, TheMetricIsTheSearchs) {
    const Palette palette = dac_palette(asymmetric_colors);
    NearestRules rules = default_nearest_rules;
    rules.metric = metric_lab;

    make_fade_maps(&tables, &palette, 7, PaletteColor{32, 36, 40}, 5, &rules);

    NearestSearch search;
    prepare_nearest_search(&search, &palette, 7, &rules);
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 7; ++i)
            ASSERT_EQ(tables.fades[k][i],
                      nearest_of(&search, faded_color(palette.colors[i], {32, 36, 40}, static_cast<std::int16_t>(k), 5)))
                << "map " << k << ", entry " << i;
}

}  // namespace
