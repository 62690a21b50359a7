// The blend rules against a reference written from their definitions: every search path
// gives, for every metric, blend and exclusion, the table the plain definition gives,
// on palettes chosen to break a fast search; the option values that name the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "colour/colour_difference.h"
#include "colour/colour_options.h"
#include "colour/colour_space.h"
#include "colour/metric_distance.h"
#include "colour/nearest_search.h"
#include "mapdata/scratch_memory.h"
#include "tests/support/colour_reference.h"
#include "tests/support/palette_fixtures.h"

namespace {

// Widens 6 bits to 8 by repeating the top two bits at the bottom, so that 63 becomes 252 + 3 = 255
// and the full range reaches 1.0.
double eight_bit(int v) {
    return ((v << 2) | (v >> 4)) / 255.0;
}

// In 6 bits, or in 8 with rules.nearest.eight_bit, whose components go to 255.
int reference_component(const BlendRules& rules, int a, int b) {
    const bool in_8_bits = rules.nearest.eight_bit;
    const int top = in_8_bits ? 255 : 63;
    // An 8-bit component is only scaled before decoding, a 6-bit one is widened first; both reach
    // 1.0 at their top.
    const auto light = [in_8_bits](int v) { return reference_srgb_decode(in_8_bits ? v / 255.0 : eight_bit(v)); };
    switch (rules.mode) {
    case blend_mix:
        if (rules.linear) {
            const double mixed = (rules.ratio * light(a) + (100 - rules.ratio) * light(b)) / 100;
            return static_cast<int>(std::lround(top * reference_srgb_encode(mixed)));
        }
        // The ratio is the percentage of a, the row's colour. This division rounds down, where the
        // linear branch rounds to nearest: ratio 25 of 10 and 11 gives (250 + 825) / 100 = 10.
        return (rules.ratio * a + (100 - rules.ratio) * b) / 100;
    case blend_add: return std::min(a + b, top);
    case blend_subtract: return std::max(a - b, 0);
    case blend_multiply: return a * b / top;
    // The product is rounded down before it is subtracted, so the screen itself rounds up: 10 and
    // 10 in 6 bits give 63 - 2809 / 63 = 63 - 44 = 19.
    case blend_screen: return top - (top - a) * (top - b) / top;
    }
    // For a mode without a case above; the cast in reference_table would turn it into 255.
    return -1;
}

// l1 and rgb from their definitions; the metrics of real coordinates by the value that
// names each one's distance for a single pair (colour/metric_distance.h), whose colour
// spaces and colour difference are tested against their definitions on their own.
// In 8 bits, the same of the colour spaces of the 8-bit values.
double distance(const NearestRules& rules, PaletteColor colour, PaletteColor entry) {
    const long dr = colour.red - entry.red, dg = colour.green - entry.green, db = colour.blue - entry.blue;
    if (rules.metric == metric_l1)
        return static_cast<double>(std::labs(dr) + std::labs(dg) + std::labs(db));
    if (rules.metric == metric_rgb)
        return static_cast<double>(dr * dr + dg * dg + db * db);
    if (!rules.eight_bit)
        return metric_distance(&rules, colour, entry);
    // Each colour's coordinates once: the tables ask for them again and again.
    static std::unordered_map<int, MetricPoint> known;
    const auto point = [&rules](PaletteColor c) {
        const bool oklab = rules.metric == metric_oklab;
        const int key = (oklab ? 1 << 24 : 0) | c.red << 16 | c.green << 8 | c.blue;
        if (const auto found = known.find(key); found != known.end())
            return found->second;
        if (oklab) {
            const OklabColour o = oklab_of_eight_bit(c);
            return known[key] = MetricPoint{o.l, o.a, o.b};
        }
        const LabColour lab = lab_of_eight_bit(c);
        return known[key] = MetricPoint{lab.l, lab.a, lab.b};
    };
    if (rules.metric == metric_ciede2000) {
        const MetricPoint a = point(colour), b = point(entry);
        return ciede2000_squared({a.x, a.y, a.z}, {b.x, b.y, b.z});
    }
    return point_distance(false, point(entry), point(colour));
}

// Every entry in turn, skipping the excluded ones; the first strictly nearer wins.
int reference_nearest(const Palette& palette, int count, PaletteColor colour, const NearestRules& rules) {
    // No distance is negative, so -1 stands for nothing found yet. With every entry excluded it
    // stays that way and the result is 0, which EveryExcludedEntryGivesZero asks of the search
    // too.
    double best = -1;
    int result = 0;
    for (int e = 0; e < count; ++e) {
        if (rules.excluded[e])
            continue;
        const double d = distance(rules, colour, palette.colors[e]);
        if (best < 0 || d < best) {
            best = d;
            result = e;
        }
    }
    return result;
}

using Table = std::vector<std::vector<int>>;

Table reference_table(const Palette& palette, int n, const BlendRules& rules) {
    Table table(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n)));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // Both orders of a pair are worked out, because subtract and uneven ratios give [r][c]
            // and [c][r] different blends.
            const PaletteColor a = palette.colors[r], b = palette.colors[c];
            const PaletteColor blend = {static_cast<std::uint8_t>(reference_component(rules, a.red, b.red)),
                                        static_cast<std::uint8_t>(reference_component(rules, a.green, b.green)),
                                        static_cast<std::uint8_t>(reference_component(rules, a.blue, b.blue))};
            // A colour mixed with itself keeps its own index, even when r is excluded or a lower
            // index holds the same colour. The other modes search on the diagonal too, since
            // adding or multiplying a colour with itself can change it.
            table[r][c] = rules.mode == blend_mix && r == c ? r : reference_nearest(palette, n, blend, rules.nearest);
        }
    return table;
}

// The table as the builder puts it together from the search's rows and columns; from
// row `taken_at` on, with the scratch memory taken by another user and scribbled over.
Table searched_table(const Palette& palette, int n, const BlendRules& rules, int taken_at = -1) {
    Table table(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n)));
    NearestSearch search;
    prepare_blend_search(&search, &palette, static_cast<std::int16_t>(n), &rules);
    std::uint8_t row[256], column[256];
    for (int i = 0; i < n; ++i) {
        // The search is already prepared here, so whatever it keeps in the scratch memory is lost
        // between two rows. The default of -1 matches no row and leaves the memory alone.
        if (i == taken_at)
            std::memset(take_scratch(nullptr), 0xFF, scratch_size);
        nearest_of_row_mixes(&search, static_cast<std::int16_t>(i), row);
        nearest_of_column_mixes(&search, static_cast<std::int16_t>(i), column);
        // Only the entries below i are used: step 2 fills [2][0], [2][1], [0][2] and [1][2], and
        // the diagonal comes from its own call.
        for (int j = 0; j < i; ++j) {
            table[i][j] = row[j];
            table[j][i] = column[j];
        }
        table[i][i] = nearest_of_own_mix(&search, static_cast<std::int16_t>(i));
    }
    return table;
}

// The first `count` entries of the palette take part in a test; the name is what a failure prints.
struct NamedPalette {
    std::string name;
    Palette palette;
    int count;
};

std::vector<NamedPalette> test_palettes() {
    // 37 colours do not fill a whole number of blocks of any even size, so a search that works in
    // blocks meets a last one partly filled. One and two colours are the smallest tables.
    std::vector<NamedPalette> palettes = {{"random", random_palette(1, 63), 37},
                                          {"one colour", random_palette(2, 63), 1},
                                          {"two colours", random_palette(3, 63), 2}};
    // Few colours, each many times, the copies scattered over the indexes.
    Palette duplicates = random_palette(4, 63);
    // The copying is done in place, so the first seven entries change while they are still being
    // read: e = 4 copies entry 1 after that has become the old entry 2. At most four different
    // colours remain.
    for (int e = 0; e < 256; ++e)
        duplicates.colors[e] = duplicates.colors[(e * 37) % 7];
    palettes.push_back({"duplicates", duplicates, 40});
    // A coarse lattice listed high to low: many blends halfway between lattice points.
    Palette lattice{};
    for (int e = 0; e < 64; ++e) {
        // The three base-4 digits of k are the components in steps of 21. Index 0 has k = 63 and
        // is (63, 63, 63); index 62 has k = 1 and is (21, 0, 0).
        const int k = 63 - e;
        lattice.colors[e] = {static_cast<std::uint8_t>(21 * (k % 4)), static_cast<std::uint8_t>(21 * (k / 4 % 4)),
                             static_cast<std::uint8_t>(21 * (k / 16))};
    }
    palettes.push_back({"tie lattice", lattice, 64});
    // 33 greys from 0 to 63 in steps of 1 or 2, as e * 63 / 32 rounds down: 0, 1, 3, 5 and so on.
    Palette grey{};
    for (int e = 0; e < 33; ++e)
        grey.colors[e] = {static_cast<std::uint8_t>(e * 63 / 32), static_cast<std::uint8_t>(e * 63 / 32),
                          static_cast<std::uint8_t>(e * 63 / 32)};
    palettes.push_back({"grey ramp", grey, 33});
    return palettes;
}

struct NamedRules {
    std::string name;
    BlendRules rules;
};

// Each blend, ratio and light under each metric, with and without excluded entries.
std::vector<NamedRules> test_rules(int count) {
    // The reference reads ratio and linear for blend_mix alone; the other modes carry 50 and false
    // to fill the fields.
    struct Blend {
        const char* name;
        BlendMode mode;
        int ratio;
        bool linear;
    };
    const Blend blends[] = {{"mix", blend_mix, 50, false},       {"ratio 25", blend_mix, 25, false},
                            {"ratio 1", blend_mix, 1, false},     {"ratio 99", blend_mix, 99, false},
                            {"linear", blend_mix, 50, true},      {"linear 33", blend_mix, 33, true},
                            {"add", blend_add, 50, false},        {"subtract", blend_subtract, 50, false},
                            {"multiply", blend_multiply, 50, false}, {"screen", blend_screen, 50, false}};
    // Indexed by the Metric value, so the names must stand in the order of the enumeration.
    const char* const metric_names[] = {"l1", "rgb", "lab", "oklab", "ciede2000"};
    std::vector<NamedRules> all;
    // Five metrics, ten blends and three exclusions make 150 sets of rules.
    for (const Metric metric : {metric_l1, metric_rgb, metric_lab, metric_oklab, metric_ciede2000})
        for (const Blend& blend : blends)
            for (int exclusion = 0; exclusion < 3; ++exclusion) {
                // The empty braces start with no entry excluded and with 6-bit components;
                // exclusion 0 leaves it so.
                BlendRules rules = {blend.mode, static_cast<std::int16_t>(blend.ratio), blend.linear, {metric, {}}};
                std::string name = std::string(metric_names[metric]) + ", " + blend.name;
                if (exclusion == 1) {
                    // Takes out the first index, the last 32 and every fifth from 3. Index 0
                    // matters most, as it would win any tie and is also the result when nothing is
                    // found. A palette of one colour has nothing left to choose here.
                    rules.nearest.excluded[0] = true;
                    for (int e = 224; e < 256; ++e)
                        rules.nearest.excluded[e] = true;
                    for (int e = 3; e < 256; e += 5)
                        rules.nearest.excluded[e] = true;
                    name += ", some excluded";
                } else if (exclusion == 2) {
                    // Leaves count - 1 as the one choice below count, so it fills the table apart
                    // from a mix's diagonal. The entries from count on stay allowed, so a search
                    // that looked past count could pick one and fail the comparison.
                    for (int e = 0; e < count - 1; ++e)
                        rules.nearest.excluded[e] = true;
                    name += ", all but the last excluded";
                }
                all.push_back({name, rules});
            }
    return all;
}

// The search path is a setting outside any one search, so each test puts the fastest back.
// TearDown also runs after a failed ASSERT, so a path chosen in a failing test does not carry over
// to the next.
class BlendRulesOnEveryPath : public testing::Test {
protected:
    void TearDown() override { use_search_path(fastest_search_path()); }
};

void expect_every_path_gives(const Palette& palette, int n, const BlendRules& rules, const std::string& what) {
    // Worked out once, since the expected table does not depend on the path.
    const Table expected = reference_table(palette, n, rules);
    for (const SearchPath path : {search_plain, search_sse2, search_avx2, search_cube}) {
        // A path that use_search_path refuses is passed over without a failure.
        if (!use_search_path(path))
            continue;
        const Table got = searched_table(palette, n, rules);
        // A failed ASSERT leaves this function only: the first wrong cell ends the check of these
        // rules, and the caller goes on with the next ones.
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                ASSERT_EQ(got[r][c], expected[r][c]) << what << ", path " << path << ", [" << r << "][" << c << "]";
    }
}

TEST_F(BlendRulesOnEveryPath, TablesMatchTheDefinition) {
    // The rules are made anew for each palette because one of the exclusions depends on its count.
    // Six palettes with 150 sets of rules make 900 tables for each path.
    for (const NamedPalette& named : test_palettes())
        for (const NamedRules& rules : test_rules(named.count))
            expect_every_path_gives(named.palette, named.count, rules.rules, named.name + ", " + rules.name);
}

// --precision=8: the same rules on 8-bit components, colours and blends up to 255.
TEST_F(BlendRulesOnEveryPath, EightBitTablesMatchTheDefinition) {
    Palette lattice{};
    for (int e = 0; e < 64; ++e) {
        const int k = 63 - e;
        // Steps of 85 in place of 21 stretch the same lattice to 255.
        lattice.colors[e] = {static_cast<std::uint8_t>(85 * (k % 4)), static_cast<std::uint8_t>(85 * (k / 4 % 4)),
                             static_cast<std::uint8_t>(85 * (k / 16))};
    }
    Palette duplicates = random_palette(6, 255);
    for (int e = 0; e < 256; ++e)
        duplicates.colors[e] = duplicates.colors[(e * 37) % 7];
    const NamedPalette palettes[] = {
        {"random", random_palette(7, 255), 37}, {"tie lattice", lattice, 64}, {"duplicates", duplicates, 40}};
    for (const NamedPalette& named : palettes)
        for (NamedRules rules : test_rules(named.count)) {
            // The loop variable is a copy, so the flag can be set here. It has to be set before
            // the call, as the reference and the search both work from these rules.
            rules.rules.nearest.eight_bit = true;
            expect_every_path_gives(named.palette, named.count, rules.rules, named.name + " in 8 bits, " + rules.name);
        }
}

TEST_F(BlendRulesOnEveryPath, WholePaletteTables) {
    // 256 colours fill every block and vector of the searches.
    const Palette palette = random_palette(5, 63);
    // Only six sets are tried, because a reference table of this size takes up to 65536 * 256,
    // nearly 17 million, distances. The names must match those test_rules builds letter for
    // letter: one that matches nothing drops its case without a failure.
    for (const NamedRules& rules : test_rules(256))
        if (rules.name == "lab, ratio 25, some excluded" || rules.name == "rgb, subtract" ||
            rules.name == "l1, linear 33, some excluded" || rules.name == "lab, screen" || rules.name == "oklab, mix" ||
            rules.name == "ciede2000, mix")
            expect_every_path_gives(palette, 256, rules.rules, "256 colours, " + rules.name);
}

TEST_F(BlendRulesOnEveryPath, ASearchWhoseScratchMemoryWasTakenStaysRight) {
    // The cube's and the memory of colours found, both kept in the scratch memory.
    const Palette palette = random_palette(10, 63);
    for (const NamedRules& named : test_rules(256)) {
        // Compared with the names from test_rules, so a change of wording there would leave a case
        // out unnoticed.
        if (named.name != "l1, mix" && named.name != "l1, ratio 25" && named.name != "rgb, mix")
            continue;
        const Table expected = reference_table(palette, 256, named.rules);
        // Row 128 is halfway, so the comparison covers rows made before the memory was lost and
        // rows made after it. No path is chosen here; the search runs on the one in force.
        const Table got = searched_table(palette, 256, named.rules, 128);
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c)
                ASSERT_EQ(got[r][c], expected[r][c]) << named.name << ", [" << r << "][" << c << "]";
    }
}

TEST_F(BlendRulesOnEveryPath, SingleColoursMatchTheDefinition) {
    const Palette palette = random_palette(6, 63);
    const Palette probes = random_palette(7, 63);
    for (const SearchPath path : {search_plain, search_sse2, search_avx2, search_cube}) {
        if (!use_search_path(path))
            continue;
        // The rules are made for 100 colours but used with other counts too. With all but the last
        // excluded, indexes 0 to 98 are out: counts of 1 and 17 have nothing to choose and expect
        // 0, 100 has only index 99, and 256 has 99 to 255.
        for (const NamedRules& named : test_rules(100))
            for (int count : {1, 17, 100, 256}) {
                NearestSearch search;
                // Palette, count and rules are fixed when the search is prepared, so each count
                // gets a search of its own, which then answers all 64 probes.
                prepare_nearest_search(&search, &palette, static_cast<std::int16_t>(count), &named.rules.nearest);
                for (int p = 0; p < 64; ++p) {
                    const PaletteColor colour = probes.colors[p];
                    ASSERT_EQ(nearest_of(&search, colour), reference_nearest(palette, count, colour, named.rules.nearest))
                        << named.name << ", path " << path << ", " << count << " colours, probe " << p;
                }
            }
    }
}

TEST(BlendRules, ComponentsAboveTheRangeCountAsItsTop) {
    Palette palette = random_palette(8, 63);
    // Each component here is above 63, as are two of the probe's. The reference does no clamping,
    // so it gets the entry and the probe already clamped: both become (63, 63, 63), at distance 0.
    palette.colors[3] = {200, 64, 255};
    NearestRules rules = {metric_rgb, {}};
    Palette clamped = palette;
    clamped.colors[3] = {63, 63, 63};
    const PaletteColor colour = {255, 70, 63};
    NearestSearch search;
    prepare_nearest_search(&search, &palette, 256, &rules);
    EXPECT_EQ(nearest_of(&search, colour), reference_nearest(clamped, 256, {63, 63, 63}, rules));
}

TEST(BlendRules, EveryExcludedEntryGivesZero) {
    const Palette palette = random_palette(9, 63);
    NearestRules rules = {metric_lab, {}};
    std::fill(rules.excluded, rules.excluded + 256, true);
    NearestSearch search;
    prepare_nearest_search(&search, &palette, 256, &rules);
    // This 0 is not a match, as entry 0 is excluded like the rest; exclusion_leaves_a_colour is
    // the check that tells such rules apart beforehand.
    EXPECT_EQ(nearest_of(&search, {1, 2, 3}), 0);
}

TEST(ColourOptions, MetricValues) {
    // None of the values read below is l1, so a reading that succeeds without storing its metric
    // would show.
    Metric metric = metric_l1;
    EXPECT_TRUE(read_metric_value("lab", &metric));
    EXPECT_EQ(metric, metric_lab);
    EXPECT_TRUE(read_metric_value("oklab", &metric));
    EXPECT_EQ(metric, metric_oklab);
    EXPECT_TRUE(read_metric_value("ciede2000", &metric));
    EXPECT_EQ(metric, metric_ciede2000);
    EXPECT_TRUE(read_metric_value("rgb", &metric));
    EXPECT_EQ(metric, metric_rgb);
    // Letter case counts, and a refused value leaves the metric as the last good one set it, here
    // rgb.
    EXPECT_FALSE(read_metric_value("LAB", &metric));
    EXPECT_STREQ(colour_option_problem(), "'LAB' is not l1, rgb, lab, oklab or ciede2000");
    EXPECT_EQ(metric, metric_rgb);
}

TEST(ColourOptions, ExclusionLists) {
    const struct {
        const char* value;
        std::vector<int> excluded;  // empty: refused
        const char* problem;
    } cases[] = {
        {"0", {0}, ""},
        {"0,224-255", {0, 224, 225, 255}, ""},
        {"7-7,3", {3, 7}, ""},
        {"255", {255}, ""},
        {"", {}, "'' is not a list of indexes 0 to 255 and ranges such as 224-255"},
        {"256", {}, "'256' is not a list of indexes 0 to 255 and ranges such as 224-255"},
        {"0,", {}, "'0,' is not a list of indexes 0 to 255 and ranges such as 224-255"},
        {"-3", {}, "'-3' is not a list of indexes 0 to 255 and ranges such as 224-255"},
        {"1 ,2", {}, "'1 ,2' is not a list of indexes 0 to 255 and ranges such as 224-255"},
        {"0000000000000000000000001", {1}, ""},
        {"99999999999999999999", {}, "'99999999999999999999' is not a list of indexes 0 to 255 and ranges such as 224-255"},
        {"9-3", {}, "'9-3' has a range that ends before it begins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        NearestRules rules = {metric_l1, {}};
        rules.excluded[100] = true;  // what earlier values excluded stays
        const bool read = read_exclusion_value(c.value, &rules);
        if (c.excluded.empty()) {
            EXPECT_FALSE(read);
            EXPECT_STREQ(colour_option_problem(), c.problem);
            // The one entry left is 100, set above. A list such as '0,' begins well and is refused
            // later, so index 0 must not stay marked from its good part.
            EXPECT_EQ(std::count(rules.excluded, rules.excluded + 256, true), 1) << "a refused value changed nothing";
        } else {
            EXPECT_TRUE(read);
            for (int e : c.excluded)
                EXPECT_TRUE(rules.excluded[e]) << e;
            EXPECT_TRUE(rules.excluded[100]);
        }
    }
}

TEST(ColourOptions, AnExclusionMustLeaveAColour) {
    NearestRules rules = {metric_l1, {}};
    ASSERT_TRUE(read_exclusion_value("0-3", &rules));
    // 0-3 takes out four indexes: of five colours index 4 remains, of four none does, though
    // entries beyond the count are still allowed.
    EXPECT_TRUE(exclusion_leaves_a_colour(&rules, 5));
    EXPECT_FALSE(exclusion_leaves_a_colour(&rules, 4));
    EXPECT_STREQ(colour_option_problem(), "leaves none of the 4 colours to choose");
    // Exclusions add up over the readings: with 0-3 from before, all 256 are now out.
    ASSERT_TRUE(read_exclusion_value("4-255", &rules));
    EXPECT_FALSE(exclusion_leaves_a_colour(&rules, 256));
}

}  // namespace
