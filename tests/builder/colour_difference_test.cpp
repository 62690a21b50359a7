// CIEDE2000 against the published test pairs, its lower bounds against it, and the
// unrounded CIELAB and Oklab coordinates against their definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "colour/colour_difference.h"
#include "colour/colour_space.h"
#include "tests/support/colour_reference.h"

namespace {

// The 34 pairs of Sharma, Wu and Dalal, "The CIEDE2000 color-difference formula:
// implementation notes, supplementary test data, and mathematical observations" (Color
// Research and Application 30, 2005), table 1, with ΔE00 to four decimals. Among them
// hues half a circle apart, on either side of the mean hue's turning point, grey
// against colour, and a* near zero, where G stretches most.
struct TestPair {
    LabColour first, second;
    double delta_e;
};
const TestPair published_pairs[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

TEST(Ciede2000, PublishedPairsInEitherOrder) {
    int pair = 1;
    for (const TestPair& p : published_pairs) {
        SCOPED_TRACE(pair++);
        const double forwards = ciede2000(p.first, p.second);
        EXPECT_NEAR(forwards, p.delta_e, 0.00005);
        // Exactly: a search compares these values, and a tie must not depend on the order.
        EXPECT_EQ(ciede2000(p.second, p.first), forwards);
        EXPECT_EQ(std::sqrt(ciede2000_squared(p.first, p.second)), forwards);
    }
}

double chroma_of(LabColour c) {
    return std::sqrt(c.a * c.a + c.b * c.b);
}

// The searches skip a colour whose bound from below exceeds the best distance, or a bound
// from above of another colour, so a bound on the wrong side of the formula's own value,
// by the last bit, could lose the nearest colour. Every pair of a lattice of sRGB colours
// (greys, opposite hues, the blue region where the rotation term peaks, equal colours),
// the published pairs, and pairs a hair apart.
TEST(Ciede2000, BoundsHoldTheFormulaBetweenThem) {
    std::vector<LabColour> colours;
    for (int r = 0; r < 64; r += 9)
        for (int g = 0; g < 64; g += 9)
            for (int b = 0; b < 64; b += 7)
                colours.push_back(lab_colour({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                              static_cast<std::uint8_t>(b)}));
    for (const TestPair& p : published_pairs) {
        colours.push_back(p.first);
        colours.push_back(p.second);
    }
    // Vivid colours a hair apart, where ΔH'^2 from Δa'^2 + Δb'^2 - ΔC'^2 cancels.
    colours.push_back({40.0, 70.0, -90.0});
    colours.push_back({40.0, 70.0 + 1e-9, -90.0 - 1e-9});
    const std::size_t lattice = colours.size();
    for (std::size_t k = 0; k < lattice; k += 3)
        colours.push_back({colours[k].l, std::nextafter(colours[k].a, 1e9), colours[k].b * (1 + 1e-13)});
    // The four-lane bound too, where the machine has AVX2: the planes it reads.
    while (colours.size() % 4 != 0)
        colours.push_back(colours.back());
    std::vector<double> planes[6];
    for (const LabColour& c : colours) {
        const Ciede2000Colour quick = ciede2000_colour(c);
        planes[0].push_back(c.l);
        planes[1].push_back(c.a);
        planes[2].push_back(c.b);
        planes[3].push_back(chroma_of(c));
        planes[4].push_back(quick.unit_a);
        planes[5].push_back(quick.unit_b);
    }
    // Room for four lanes from any colour.
    for (std::vector<double>& plane : planes)
        plane.insert(plane.end(), 3, plane.back());
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    double tightest = 0, tightest_above = 1e9;
    for (const LabColour& first : colours)
        for (std::size_t k = 0; k < colours.size(); ++k) {
            const LabColour& second = colours[k];
            const double value = ciede2000_squared(first, second);
            // The quick bound with the pair's own mean lightness.
            const double factor = ciede2000_lightness_factor((first.l + second.l) / 2, (first.l + second.l) / 2);
            const Ciede2000Bounds pair = ciede2000_squared_bounds(first, second, chroma_of(first), chroma_of(second));
            double below[4] = {pair.least, ciede2000_quick_bound(ciede2000_colour(first), ciede2000_colour(second), factor),
                               0.0, 0.0};
            double above[2] = {pair.most, 1e300};
#if defined(__x86_64__)
            if (avx2) {
                double least[4], most[4];
                const std::size_t from = k / 4 * 4;
                ciede2000_squared_bounds_avx2(first, chroma_of(first), &planes[0][from], &planes[1][from], &planes[2][from],
                                              &planes[3][from], least, most);
                below[2] = least[k - from];
                above[1] = most[k - from];
                // Each lane's own factor for its lightness: the lanes of one call share one.
                double quick_lanes[4];
                ciede2000_quick_bounds_avx2(ciede2000_colour(first), factor, &planes[0][k], &planes[1][k], &planes[2][k],
                                            &planes[3][k], &planes[4][k], &planes[5][k], quick_lanes);
                below[3] = quick_lanes[0];
            }
#endif
            for (const double bound : below)
                ASSERT_LE(ciede2000_below(bound), value)
                    << first.l << " " << first.a << " " << first.b << " / " << second.l << " " << second.a << " " << second.b;
            for (const double bound : above)
                ASSERT_GE(ciede2000_above(bound), value)
                    << first.l << " " << first.a << " " << first.b << " / " << second.l << " " << second.a << " " << second.b;
            if (value > 1) {
                tightest = std::max(tightest, pair.least / value);
                tightest_above = std::min(tightest_above, pair.most / value);
            }
        }
    // Tight as well: far from blue the bounds leave out next to nothing.
    EXPECT_GT(tightest, 0.999);
    EXPECT_LT(tightest_above, 1.001);
}

TEST(Ciede2000, SameColourAndBlackToWhite) {
    const LabColour colour = lab_colour({40, 12, 33});
    EXPECT_EQ(ciede2000(colour, colour), 0.0);
    EXPECT_NEAR(ciede2000(lab_colour({0, 0, 0}), lab_colour({63, 63, 63})), 100.0, 0.01);
}

// lab_colour and lab_of_eight_bit against the definition with the C library's cube
// root, to far below any difference a search could tell.
TEST(ColourSpace, UnroundedLabIsTheDefinitions) {
    double worst = 0;
    for (int r = 0; r < 64; ++r)
        for (int g = 0; g < 64; ++g)
            for (int b = 0; b < 64; ++b) {
                const LabColour got = lab_colour({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                  static_cast<std::uint8_t>(b)});
                const auto component = [](int v) { return (v << 2) | (v >> 4); };
                const ReferenceLab want = reference_lab(component(r), component(g), component(b));
                worst = std::max({worst, std::fabs(got.l - want.l), std::fabs(got.a - want.a), std::fabs(got.b - want.b)});
            }
    std::mt19937 random(21);
    for (int k = 0; k < 100000; ++k) {
        const int r = static_cast<int>(random() % 256), g = static_cast<int>(random() % 256), b = static_cast<int>(random() % 256);
        const LabColour got = lab_of_eight_bit({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                static_cast<std::uint8_t>(b)});
        const ReferenceLab want = reference_lab(r, g, b);
        worst = std::max({worst, std::fabs(got.l - want.l), std::fabs(got.a - want.a), std::fabs(got.b - want.b)});
    }
    EXPECT_LT(worst, 1e-11);
    // Components above 63 count as 63.
    const LabColour top = lab_colour({200, 64, 63}), white = lab_colour({63, 63, 63});
    EXPECT_EQ(top.l, white.l);
    EXPECT_EQ(top.a, white.a);
    EXPECT_EQ(top.b, white.b);
}

TEST(ColourSpace, OklabIsTheDefinitions) {
    double worst = 0;
    std::mt19937 random(22);
    for (int k = 0; k < 100000; ++k) {
        const int r = static_cast<int>(random() % 256), g = static_cast<int>(random() % 256), b = static_cast<int>(random() % 256);
        const OklabColour got = oklab_of_eight_bit({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                    static_cast<std::uint8_t>(b)});
        const ReferenceLab want = reference_oklab(r, g, b);
        worst = std::max({worst, std::fabs(got.l - want.l), std::fabs(got.a - want.a), std::fabs(got.b - want.b)});
    }
    EXPECT_LT(worst, 1e-13);
    // Landmarks as published: white, black, and the sRGB red; a 6-bit colour as the DAC
    // shows it.
    const struct {
        PaletteColor eight_bit;
        double l, a, b;
    } landmarks[] = {{{255, 255, 255}, 1.0, 0.0, 0.0}, {{0, 0, 0}, 0.0, 0.0, 0.0}, {{255, 0, 0}, 0.62796, 0.22486, 0.12585}};
    for (const auto& landmark : landmarks) {
        const OklabColour got = oklab_of_eight_bit(landmark.eight_bit);
        EXPECT_NEAR(got.l, landmark.l, 0.00001);
        EXPECT_NEAR(got.a, landmark.a, 0.00001);
        EXPECT_NEAR(got.b, landmark.b, 0.00001);
    }
    const OklabColour dac = oklab_colour({63, 0, 99}), eight_bit = oklab_of_eight_bit({255, 0, 255});
    EXPECT_EQ(dac.l, eight_bit.l);
    EXPECT_EQ(dac.a, eight_bit.a);
    EXPECT_EQ(dac.b, eight_bit.b);
}

// Many colours at once, four at a time with AVX2 where the machine has it, give the
// values of one at a time, bit for bit, for every colour of 8-bit components.
TEST(ColourSpace, ManyColoursAtOnceAreOneAtATime) {
    std::vector<PaletteColor> colours;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 5)
                colours.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
    std::vector<double> coordinates(3 * colours.size() + 3);
    for (const bool oklab : {false, true})
        for (const bool avx2 : {false, true}) {
#if defined(__x86_64__)
            __builtin_cpu_init();
            if (avx2 && !__builtin_cpu_supports("avx2"))
                continue;
#else
            if (avx2)
                continue;
#endif
            // An odd count leaves colours after the last four.
            const int count = static_cast<int>(colours.size()) - 1;
            auto* out = reinterpret_cast<double(*)[3]>(coordinates.data());
            coordinates_of_eight_bit_colours(oklab, colours.data(), count, avx2, out);
            for (int k = 0; k < count; ++k) {
                double want[3];
                if (oklab) {
                    const OklabColour c = oklab_of_eight_bit(colours[k]);
                    want[0] = c.l, want[1] = c.a, want[2] = c.b;
                } else {
                    const LabColour c = lab_of_eight_bit(colours[k]);
                    want[0] = c.l, want[1] = c.a, want[2] = c.b;
                }
                ASSERT_EQ(std::memcmp(want, out[k], sizeof want), 0) << (oklab ? "oklab" : "lab") << ", avx2 " << avx2 << ", colour " << k;
            }
        }
}

}  // namespace
