#include "shades_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shades/run_sequence.h"

const std::vector<Color8> asymmetric_colors = {
    {250, 30, 100}, {20, 200, 60}, {90, 10, 230}, {160, 120, 40}, {40, 80, 180}, {20, 200, 60}, {230, 220, 10},
};

std::string palette_text(const std::vector<Color8>& colors) {
    std::string text = std::to_string(colors.size()) + "\n";
    for (const Color8& c : colors)
        text += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + "\n";
    return text;
}

Palette dac_palette(const std::vector<Color8>& colors) {
    Palette palette{};
    for (std::size_t i = 0; i < colors.size(); ++i)
        palette.colors[i] = PaletteColor{static_cast<std::uint8_t>(colors[i].red >> 2),
                                         static_cast<std::uint8_t>(colors[i].green >> 2),
                                         static_cast<std::uint8_t>(colors[i].blue >> 2)};
    return palette;
}

int plain_nearest(const Palette& palette, int count, PaletteColor colour) {
    int best = 0;
    int best_distance = 1000;
    for (int e = 0; e < count; ++e) {
        const PaletteColor p = palette.colors[e];
        const int distance = std::abs(colour.red - p.red) + std::abs(colour.green - p.green) + std::abs(colour.blue - p.blue);
        if (distance < best_distance) {
            best = e;
            best_distance = distance;
        }
    }
    return best;
}

std::vector<int> plain_fade_map(const Palette& palette, int count, PaletteColor target, int level, int levels) {
    const auto fade = [&](int c, int t) { return static_cast<std::uint8_t>((c * (levels - level) + t * level) / levels); };
    std::vector<int> map;
    for (const PaletteColor& c : palette.colors)
        map.push_back(plain_nearest(palette, count,
                                    {fade(c.red, target.red), fade(c.green, target.green), fade(c.blue, target.blue)}));
    return map;
}

Outcome run_shademaps(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"shademaps"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.status = shademaps_main(static_cast<int>(words.size()), argv.data());
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    return outcome;
}

Outcome run_program(const std::string& program, const std::string& directory, const std::string& command) {
    const std::string out = directory + "/.stdout", err = directory + "/.stderr";
    const std::string line = "cd '" + directory + "' && env -u VGA_KEYS -u VGA_TRACE -u VGA_SCREENSHOT VGA_VIDEO=headless '" +
                             program + "' " + command +
                             " </dev/null >'" + out + "' 2>'" + err + "'";
    const int status = std::system(line.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = file_bytes(out);
    outcome.err = file_bytes(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return outcome;
}

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void ShadesTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shades-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
}

void ShadesTest::TearDown() {
    std::filesystem::remove_all(directory);
}

std::string ShadesTest::write_palette(const std::vector<Color8>& colors, const std::string& name) const {
    write_file(path(name), palette_text(colors));
    return path(name);
}
