// The Doom family's tables against the rules written out plainly (every entry of the
// palette tried, in 64-bit integers for the translucency map and in floating point for
// the colour map, as the engines and the data build compute them), on palettes chosen to
// break a pruned search: ties everywhere, duplicates, dense and sparse clusters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "colour/engine_rules.h"
#include "tests/support/palette_fixtures.h"

namespace {

struct NamedPalette {
    std::string name;
    Palette palette;
};

std::vector<NamedPalette> eight_bit_palettes() {
    std::vector<NamedPalette> palettes;
    palettes.push_back({"random", random_palette(7, 255)});
    // A 4 x 4 x 4 lattice listed four times over, high to low: mixes and fades fall
    // halfway between lattice points and on duplicates, where only the tie rule decides.
    Palette lattice{};
    for (int e = 0; e < 256; ++e) {
        const int k = (255 - e) % 64;
        lattice.colors[e] = {static_cast<std::uint8_t>(85 * (k % 4)), static_cast<std::uint8_t>(85 * (k / 4 % 4)),
                             static_cast<std::uint8_t>(85 * (k / 16))};
    }
    palettes.push_back({"tie lattice", lattice});
    // Most entries crowded into one corner, a few far apart: cells of very different
    // crowding.
    Palette clustered = random_palette(3, 40);
    for (int e = 0; e < 256; e += 17)
        clustered.colors[e] = {255, static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(255 - e)};
    palettes.push_back({"clustered", clustered});
    // A short palette as an engine reads it: black from 40 on.
    Palette short_one = random_palette(5, 255);
    for (int e = 40; e < 256; ++e)
        short_one.colors[e] = {0, 0, 0};
    palettes.push_back({"padded with black", short_one});
    return palettes;
}

// [r][c]: every entry tried against (w2 x r + w1 x c) / 4096, the later of equals kept.
int plain_boom_entry(const Palette& palette, int percent, int r, int c) {
    const std::int64_t w1 = percent * 4096 / 100, w2 = 4096 - w1;
    const PaletteColor a = palette.colors[r], b = palette.colors[c];
    const std::int64_t mix[3] = {w2 * a.red + w1 * b.red, w2 * a.green + w1 * b.green, w2 * a.blue + w1 * b.blue};
    std::int64_t best = INT64_MAX;
    int result = 0;
    for (int k = 0; k < 256; ++k) {
        const PaletteColor p = palette.colors[k];
        const std::int64_t d[3] = {mix[0] - 4096 * p.red, mix[1] - 4096 * p.green, mix[2] - 4096 * p.blue};
        const std::int64_t distance = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (distance <= best) {
            best = distance;
            result = k;
        }
    }
    return result;
}

TEST(EngineRules, BoomTranslucencyIsThePlainRuleForEveryCell) {
    static BoomTranslucency boom;
    for (const NamedPalette& p : eight_bit_palettes())
        for (int percent : {66, 25, 50, 99}) {
            SCOPED_TRACE(p.name + " at " + std::to_string(percent) + " %");
            prepare_boom_translucency(&boom, &p.palette, percent);
            int wrong = 0;
            for (int r = 0; r < 256; ++r)
                for (int c = 0; c < 256; ++c)
                    if (boom_translucency_entry(&boom, r, c) != plain_boom_entry(p.palette, percent, r, c) && ++wrong < 5)
                        ADD_FAILURE() << "[" << r << "][" << c << "]";
            EXPECT_EQ(wrong, 0);
        }
}

// Colour i of map k as the data build computes it: floating-point fades, the squared
// differences summed, the first of equals kept.
int plain_doom_entry(const Palette& palette, PaletteColor dark, int k, int i) {
    const PaletteColor c = palette.colors[i];
    double target[3];
    if (k < 32) {
        const double f = (32 - k) / 32.0;
        target[0] = c.red * f + dark.red * (1 - f);
        target[1] = c.green * f + dark.green * (1 - f);
        target[2] = c.blue * f + dark.blue * (1 - f);
    } else if (k == 32) {
        const double grey = 255 - std::nearbyint(c.red * 0.2126 + c.green * 0.7152 + c.blue * 0.0722);
        target[0] = target[1] = target[2] = grey;
    } else {
        target[0] = dark.red;
        target[1] = dark.green;
        target[2] = dark.blue;
    }
    double best = 0;
    int result = -1;
    for (int e = 0; e < 256; ++e) {
        const PaletteColor p = palette.colors[e];
        const double d = (target[0] - p.red) * (target[0] - p.red) + (target[1] - p.green) * (target[1] - p.green) +
                         (target[2] - p.blue) * (target[2] - p.blue);
        if (result < 0 || d < best) {
            best = d;
            result = e;
        }
    }
    return result;
}

TEST(EngineRules, DoomColormapIsThePlainRuleForEveryMap) {
    static ExactSearch search;
    for (const NamedPalette& p : eight_bit_palettes())
        for (const PaletteColor dark : {PaletteColor{0, 0, 0}, PaletteColor{128, 144, 160}, PaletteColor{255, 0, 7}}) {
            SCOPED_TRACE(p.name + " to " + std::to_string(dark.red) + "," + std::to_string(dark.green) + "," +
                         std::to_string(dark.blue));
            std::uint8_t maps[doom_colormap_maps][palette_entries];
            make_doom_colormap(&search, &p.palette, dark, maps);
            int wrong = 0;
            for (int k = 0; k < doom_colormap_maps; ++k)
                for (int i = 0; i < 256; ++i)
                    if (maps[k][i] != plain_doom_entry(p.palette, dark, k, i) && ++wrong < 5)
                        ADD_FAILURE() << "map " << k << ", colour " << i;
            EXPECT_EQ(wrong, 0);
        }
}

// A colour on the corner of the search's cells, as far from an entry beyond the corner as
// from one on the far side of the cell: the tie rule alone decides between them.
TEST(EngineRules, ATieOnACellCornerGoesByTheTieRule) {
    Palette palette{};  // black from 4 on
    palette.colors[1] = {80, 80, 80};
    palette.colors[2] = {48, 48, 48};
    palette.colors[3] = {128, 128, 128};
    static BoomTranslucency boom;
    prepare_boom_translucency(&boom, &palette, 50);
    const ScaledColour mix = boom_ideal_colour(&boom, 0, 3);
    ASSERT_EQ(mix.red, 64 * 4096);
    EXPECT_EQ(boom_translucency_entry(&boom, 0, 3), 2);  // the higher index

    std::swap(palette.colors[1], palette.colors[2]);
    static ExactSearch search;
    std::uint8_t maps[doom_colormap_maps][palette_entries];
    make_doom_colormap(&search, &palette, PaletteColor{0, 0, 0}, maps);
    EXPECT_EQ(maps[16][3], 1);  // (128, 128, 128) halfway to black; the lower index
}

// The weights of the engines' fixed point, and the colours they seek, in 4096ths.
TEST(EngineRules, BoomWeighsTheColumnColourByThePercentage) {
    static BoomTranslucency boom;
    Palette palette{};
    palette.colors[1] = {255, 0, 100};
    palette.colors[2] = {0, 200, 100};
    prepare_boom_translucency(&boom, &palette, 66);
    EXPECT_EQ(boom.over_weight, 2703);  // floor(66 x 4096 / 100)
    EXPECT_EQ(boom.under_weight, 1393);
    const ScaledColour ideal = boom_ideal_colour(&boom, 1, 2);
    EXPECT_EQ(ideal.red, 1393 * 255);
    EXPECT_EQ(ideal.green, 2703 * 200);
    EXPECT_EQ(ideal.blue, 4096 * 100);
}

}  // namespace
