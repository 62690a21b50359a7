// Every way of searching against the plain exhaustive search, on palettes chosen to
// break a fast search: ties everywhere, duplicates, counts at every vector-width
// boundary, components outside the 6-bit range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colour/nearest_search.h"
#include "tests/support/palette_fixtures.h"

namespace {

struct NamedPalette {
    std::string name;
    Palette palette;
};

std::vector<NamedPalette> test_palettes() {
    std::vector<NamedPalette> palettes;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u})
        palettes.push_back({"random seed " + std::to_string(seed), random_palette(seed, 63)});

    // Few distinct colours, each many times, the copies scattered over the indexes.
    Palette duplicates = random_palette(11, 63);
    for (int e = 0; e < 256; ++e)
        duplicates.colors[e] = duplicates.colors[(e * 37) % 11];
    palettes.push_back({"duplicates", duplicates});

    Palette one_colour{};
    for (PaletteColor& c : one_colour.colors)
        c = {40, 12, 33};
    palettes.push_back({"all one colour", one_colour});

    Palette grey{};
    for (int e = 0; e < 256; ++e)
        grey.colors[e] = {static_cast<std::uint8_t>(e / 4), static_cast<std::uint8_t>(e / 4),
                          static_cast<std::uint8_t>(e / 4)};
    palettes.push_back({"grey ramp", grey});

    // A coarse lattice: most mixes lie halfway between lattice points, where many
    // entries are equally near. Listed high to low, so the lowest index is not the
    // first lattice point in any natural order.
    Palette lattice{};
    for (int e = 0; e < 256; ++e) {
        const int k = 255 - e;
        lattice.colors[e] = {static_cast<std::uint8_t>(21 * (k % 4)), static_cast<std::uint8_t>(21 * (k / 4 % 4)),
                             static_cast<std::uint8_t>(21 * (k / 16 % 4))};
    }
    palettes.push_back({"tie lattice", lattice});

    // Nearly all of the palette far away, one near entry at the very end.
    Palette last_wins = one_colour;
    last_wins.colors[255] = {0, 0, 0};
    palettes.push_back({"nearest at the end", last_wins});

    // Components beyond 63 (not from the source palette reader, but allowed).
    palettes.push_back({"full bytes", random_palette(21, 255)});
    Palette one_high = random_palette(22, 63);
    one_high.colors[200] = {64, 0, 0};
    palettes.push_back({"one component at 64", one_high});
    return palettes;
}

const int boundary_counts[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 255, 256};

// Colours to look up one by one: the corners of the 6-bit cube, random 6-bit colours
// and a few full-byte ones.
std::vector<PaletteColor> probe_colours() {
    std::vector<PaletteColor> colours;
    for (int corner = 0; corner < 8; ++corner)
        colours.push_back({static_cast<std::uint8_t>(corner & 1 ? 63 : 0), static_cast<std::uint8_t>(corner & 2 ? 63 : 0),
                           static_cast<std::uint8_t>(corner & 4 ? 63 : 0)});
    const Palette six_bit = random_palette(31, 63);
    const Palette full = random_palette(32, 255);
    for (int e = 0; e < 256; ++e)
        colours.push_back(six_bit.colors[e]);
    for (int e = 0; e < 16; ++e)
        colours.push_back(full.colors[e]);
    colours.push_back({255, 255, 255});
    return colours;
}

class EverySearchPath : public testing::TestWithParam<SearchPath> {
protected:
    void SetUp() override {
        if (!use_search_path(GetParam()))
            GTEST_SKIP() << "this CPU does not run the path";
    }
    void TearDown() override { use_search_path(fastest_search_path()); }
};

// Rows past the count too: a table of all 256 indexes mixes the entries there, which are
// never chosen.
std::vector<int> searched_rows(int count) {
    std::vector<int> rows;
    for (int row = 1; row < count; ++row)
        rows.push_back(row);
    for (int row : {count, count + 1, 255})
        if (row > 0 && row < 256 && (rows.empty() || row > rows.back()))
            rows.push_back(row);
    return rows;
}

TEST_P(EverySearchPath, RowMixesMatchThePlainSearch) {
    std::uint8_t results[256];
    for (const NamedPalette& named : test_palettes()) {
        for (int count : boundary_counts) {
            NearestSearch search;
            prepare_blend_search(&search, &named.palette, static_cast<std::int16_t>(count));
            for (int row : searched_rows(count)) {
                nearest_of_row_mixes(&search, static_cast<std::int16_t>(row), results);
                const PaletteColor a = named.palette.colors[row];
                for (int j = 0; j < row; ++j) {
                    const int expected = plain_nearest(named.palette, count, mix_of(a, named.palette.colors[j]));
                    ASSERT_EQ(results[j], expected) << named.name << ", N = " << count << ", row " << row << ", column " << j;
                }
            }
        }
    }
}

TEST_P(EverySearchPath, SingleColoursMatchThePlainSearch) {
    const std::vector<PaletteColor> colours = probe_colours();
    for (const NamedPalette& named : test_palettes()) {
        for (int count : boundary_counts) {
            NearestSearch search;
            prepare_nearest_search(&search, &named.palette, static_cast<std::int16_t>(count), &default_nearest_rules);
            for (const PaletteColor colour : colours) {
                ASSERT_EQ(nearest_of(&search, colour), plain_nearest(named.palette, count, colour))
                    << named.name << ", N = " << count << ", colour " << int(colour.red) << " " << int(colour.green)
                    << " " << int(colour.blue);
            }
        }
    }
}

TEST_P(EverySearchPath, EveryColourOfTheCube) {
    // The whole 6-bit cube against one tie-rich palette and one random palette.
    const std::vector<NamedPalette> palettes = test_palettes();
    for (const NamedPalette* named : {&palettes[0], &palettes[8]}) {
        NearestSearch search;
        prepare_nearest_search(&search, &named->palette, 256, &default_nearest_rules);
        for (int red = 0; red < 64; ++red)
            for (int green = 0; green < 64; ++green)
                for (int blue = 0; blue < 64; ++blue) {
                    const PaletteColor colour = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                                 static_cast<std::uint8_t>(blue)};
                    ASSERT_EQ(nearest_of(&search, colour), plain_nearest(named->palette, 256, colour))
                        << named->name << ", colour " << red << " " << green << " " << blue;
                }
    }
}

// Each search answers for what it was prepared with, however many are held and in
// whatever order they are used: the two below take the scratch memory from each other
// all the time.
TEST_P(EverySearchPath, SearchesHeldAtOnceKeepToTheirOwnPalettes) {
    Palette first = random_palette(41, 63);
    const Palette second = random_palette(42, 63);
    const Palette first_as_prepared = first;
    NearestSearch searches[2];
    prepare_blend_search(&searches[0], &first, 256);
    prepare_blend_search(&searches[1], &second, 200);
    // Changed after it was prepared: the search keeps to what it was given.
    first.colors[100] = first.colors[3];
    const struct {
        const Palette* palette;
        int count;
    } prepared[] = {{&first_as_prepared, 256}, {&second, 200}};
    std::uint8_t results[256];
    for (int row = 1; row < 256; row += 7)
        for (int s = 0; s < 2; ++s) {
            nearest_of_row_mixes(&searches[s], static_cast<std::int16_t>(row), results);
            const Palette& palette = *prepared[s].palette;
            for (int j = 0; j < row; ++j)
                ASSERT_EQ(results[j], plain_nearest(palette, prepared[s].count, mix_of(palette.colors[row], palette.colors[j])))
                    << "search " << s << ", row " << row << ", column " << j;
            const PaletteColor colour = palette.colors[(row * 5) % 256];
            ASSERT_EQ(nearest_of(&searches[s], colour), plain_nearest(palette, prepared[s].count, colour)) << "search " << s;
        }
}

TEST_P(EverySearchPath, CountsOutsideTheTable) {
    const Palette palette = random_palette(51, 63);
    const PaletteColor colour = palette.colors[255];
    for (const int count : {0, -5}) {
        NearestSearch search;
        prepare_nearest_search(&search, &palette, static_cast<std::int16_t>(count), &default_nearest_rules);
        EXPECT_EQ(nearest_of(&search, colour), 0) << count;
        EXPECT_EQ(nearest_color(&palette, static_cast<std::int16_t>(count), colour), 0) << count;
    }
    NearestSearch search;
    prepare_nearest_search(&search, &palette, 1000, &default_nearest_rules);
    EXPECT_EQ(nearest_of(&search, colour), plain_nearest(palette, 256, colour));
    EXPECT_EQ(nearest_color(&palette, 1000, colour), plain_nearest(palette, 256, colour));
}

TEST_P(EverySearchPath, ARowWritesItsColumnsAndNothingElse) {
    const Palette palette = random_palette(61, 63);
    NearestSearch search;
    prepare_blend_search(&search, &palette, 256);
    for (int row : {1, 16, 17, 255}) {
        std::vector<std::uint8_t> results(257, 0xAB);
        std::vector<std::uint8_t> again(257, 0xCD);
        nearest_of_row_mixes(&search, static_cast<std::int16_t>(row), results.data());
        nearest_of_row_mixes(&search, static_cast<std::int16_t>(row), again.data());
        for (int j = 0; j < row; ++j)
            ASSERT_EQ(results[j], again[j]) << "row " << row << ", column " << j << " was not written";
        for (int j = row; j < 257; ++j)
            ASSERT_EQ(results[j], 0xAB) << "row " << row << " wrote column " << j;
    }
}

std::string path_name(const testing::TestParamInfo<SearchPath>& info) {
    switch (info.param) {
    case search_plain: return "plain";
    case search_sse2: return "sse2";
    case search_avx2: return "avx2";
    case search_cube: return "cube";
    }
    return "unknown";
}

INSTANTIATE_TEST_SUITE_P(Paths, EverySearchPath, testing::Values(search_plain, search_sse2, search_avx2, search_cube),
                         path_name);

TEST(SearchPathChoice, TheFastestPathRunsAndIsTheDefault) {
    EXPECT_EQ(current_search_path(), fastest_search_path());
    EXPECT_TRUE(use_search_path(fastest_search_path()));
    EXPECT_TRUE(use_search_path(search_plain));
    EXPECT_EQ(current_search_path(), search_plain);
    use_search_path(fastest_search_path());
}

}  // namespace
