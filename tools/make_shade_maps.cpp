// Makes a "PALETTE.MAP" for mapview from a palette listed the way the builder's source
// palette files list one: a colour count, then red, green and blue of each colour in
// 8-bit units. The output holds that palette in DAC units (0-63) and 64 shade maps:
//   maps 0-31   fade every colour to black, map k scaling it by (31 - k) / 31;
//   maps 32-55  tint it towards pure red, green and blue, eight steps each, up to half way;
//   maps 56-63  turn it towards its sepia tone in eight steps, the last one full sepia.
// Each map sends a colour to the palette colour nearest to its shaded value, nearest by
// the sum of absolute component differences, the lowest index on ties. Integer
// arithmetic only, so the output is the same on every machine.
//
//   make_shade_maps SOURCE_PALETTE OUTPUT
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int max_colors = 256;
constexpr int dac_max = 63;
constexpr int fade_steps = 32;
constexpr int tint_steps = 8;
constexpr int entries_per_line = 16;

using Color = std::array<int, 3>;

struct SourcePalette {
    int count;
    Color colors[max_colors];
};

bool read_source_palette(const char* name, SourcePalette* palette) {
    std::FILE* file = std::fopen(name, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "make_shade_maps: cannot open %s\n", name);
        return false;
    }
    bool good = std::fscanf(file, "%d", &palette->count) == 1 && palette->count >= 1 &&
                palette->count <= max_colors;
    for (int i = 0; good && i < palette->count; ++i) {
        for (int& component : palette->colors[i]) {
            good = std::fscanf(file, "%d", &component) == 1 && component >= 0 && component <= 255;
            if (!good)
                break;
            // 8-bit units to the DAC's six bits, as the builder reads them.
            component >>= 2;
        }
    }
    std::fclose(file);
    if (!good)
        std::fprintf(stderr, "make_shade_maps: %s is not a count of 1 to 256 followed by "
                             "that many colours of three numbers 0-255\n", name);
    return good;
}

int nearest_color(const SourcePalette& palette, const Color& wanted) {
    int best = 0;
    int best_distance = 3 * dac_max + 1;
    for (int e = 0; e < palette.count; ++e) {
        int distance = 0;
        for (int c = 0; c < 3; ++c)
            distance += std::abs(wanted[c] - palette.colors[e][c]);
        if (distance < best_distance) {
            best = e;
            best_distance = distance;
        }
    }
    return best;
}

Color scaled(const Color& color, int numerator, int denominator) {
    Color result;
    for (int c = 0; c < 3; ++c)
        result[c] = color[c] * numerator / denominator;
    return result;
}

// step / steps of the way from `from` to `to`, rounded towards `from`.
Color towards(const Color& from, const Color& to, int step, int steps) {
    Color result;
    for (int c = 0; c < 3; ++c)
        result[c] = from[c] + (to[c] - from[c]) * step / steps;
    return result;
}

Color sepia_tone(const Color& color) {
    static constexpr int weights[3][3] = {{393, 769, 189}, {349, 686, 168}, {272, 534, 131}};
    Color result;
    for (int c = 0; c < 3; ++c) {
        const int sum = weights[c][0] * color[0] + weights[c][1] * color[1] + weights[c][2] * color[2];
        result[c] = std::min(sum / 1000, dac_max);
    }
    return result;
}

// The shaded value of `color` under map `map`.
Color shade(const Color& color, int map) {
    static constexpr Color tints[3] = {{dac_max, 0, 0}, {0, dac_max, 0}, {0, 0, dac_max}};
    if (map < fade_steps)
        return scaled(color, fade_steps - 1 - map, fade_steps - 1);
    map -= fade_steps;
    if (map < 3 * tint_steps)
        return towards(color, tints[map / tint_steps], map % tint_steps + 1, 2 * tint_steps);
    map -= 3 * tint_steps;
    return towards(color, sepia_tone(color), map + 1, tint_steps);
}

constexpr int map_count = fade_steps + 4 * tint_steps;

bool write_shade_maps(const char* name, const SourcePalette& palette) {
    std::FILE* file = std::fopen(name, "w");
    if (file == nullptr) {
        std::fprintf(stderr, "make_shade_maps: cannot create %s\n", name);
        return false;
    }
    std::fprintf(file, "%d\n%d\n\n", palette.count, map_count);
    for (int i = 0; i < palette.count; ++i)
        std::fprintf(file, "%d %d %d\n", palette.colors[i][0], palette.colors[i][1], palette.colors[i][2]);
    for (int map = 0; map < map_count; ++map) {
        std::fputc('\n', file);
        for (int i = 0; i < palette.count; ++i) {
            const bool line_end = (i + 1) % entries_per_line == 0 || i + 1 == palette.count;
            std::fprintf(file, "%d%c", nearest_color(palette, shade(palette.colors[i], map)), line_end ? '\n' : ' ');
        }
    }
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_shade_maps: cannot write %s\n", name);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_shade_maps SOURCE_PALETTE OUTPUT\n", stderr);
        return 2;
    }
    static SourcePalette palette;
    if (!read_source_palette(argv[1], &palette) || !write_shade_maps(argv[2], palette))
        return 1;
    return 0;
}
