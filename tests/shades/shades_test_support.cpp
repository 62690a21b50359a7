/*
 * Gives the tests their expected maps, their runs of the programs and their palette files.
 * Expected entries come from the fade formula and a plain search, independent of the code under
 * test. shademaps runs inside the test process with its streams captured, while other programs go
 * through run_child; both ways end in the same Outcome.
 */
#include "shades_test_support.h"

#include <cstdlib>

#include "shades/run_sequence.h"
#include "tests/support/child_process.h"

const std::vector<Color8> asymmetric_colors = {
    {250, 30, 100}, {20, 200, 60}, {90, 10, 230}, {160, 120, 40}, {40, 80, 180}, {20, 200, 60}, {230, 220, 10},
};

std::vector<int> plain_fade_map(const Palette& palette, int count, PaletteColor target, int level, int levels) {
    // Multiplies before dividing, so the fraction is dropped once: 63 towards 0 at level 1 of 2 is
    // 63 / 2 = 31. Level 0 returns the colour unchanged.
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
    // The pointers lead into `words`, which must not change from here on.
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

Outcome run_program(const std::string& program, const std::string& directory,
                    const std::vector<std::string>& arguments) {
    ChildLaunch launch;
    launch.arguments = {program};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    // The caller's VGA_ settings are removed before the one below is added, so they cannot alter
    // the run.
    launch.environment = own_environment("VGA_");
    launch.environment.push_back("VGA_VIDEO=headless");
    launch.directory = directory;
    const ChildEnd end = run_child(launch);
    return {end.status, end.output, end.errors};
}

std::string ShadesTest::write_palette(const std::vector<Color8>& colors, const std::string& name) const {
    write_file(path(name), source_palette_text(colors));
    return path(name);
}
