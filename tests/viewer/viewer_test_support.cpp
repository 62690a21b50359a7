#include "viewer_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "display/display.h"
#include "emupc/emupc_testing.h"
#include "display/map_data.h"
#include "mapdata/map_problem.h"

std::string to_text(const ShadeMapFile& file) {
    std::string text = std::to_string(file.color_count) + "\n" + std::to_string(file.map_count) + "\n";
    for (std::size_t i = 0; i < file.palette.size(); i += 3)
        text += std::to_string(file.palette[i]) + " " + std::to_string(file.palette[i + 1]) + " " +
                std::to_string(file.palette[i + 2]) + "\n";
    for (const std::vector<int>& map : file.maps) {
        for (std::size_t j = 0; j < map.size(); ++j)
            text += std::to_string(map[j]) + (j + 1 == map.size() ? "\n" : " ");
    }
    return text;
}

ShadeMapFile many_colored_file(int colors, int maps) {
    ShadeMapFile file;
    file.color_count = colors;
    file.map_count = maps;
    for (int i = 0; i < colors; ++i) {
        file.palette.push_back((i * 5 + 9) % 64);
        file.palette.push_back(63 - i % 61);
        file.palette.push_back((i * 11 + 30) % 64);
    }
    for (int m = 0; m < maps; ++m) {
        std::vector<int> map;
        for (int j = 0; j < colors; ++j)
            map.push_back((m * 13 + j * 7 + 3) % colors);
        file.maps.push_back(map);
    }
    return file;
}

void write_file(const std::string& name, const std::string& text) {
    std::FILE* file = std::fopen(name.c_str(), "w");
    ASSERT_NE(file, nullptr) << name;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

void write_blend_table(int n) {
    std::string text = std::to_string(n) + "\r\n\r\n\r\n\r\n";
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            text += std::to_string((r * 7 + c) % n) + "\r\n";
    write_file("GLAZEMIX.MAP", text);
}

extern char** environ;

static std::string file_text(const char* name) {
    std::ifstream file(name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ProcessResult run_mapview_process(const std::string& keys, const std::vector<std::string>& arguments) {
    std::vector<std::string> settings;
    for (char** setting = environ; *setting != nullptr; ++setting)
        if (std::strncmp(*setting, "VGA_", 4) != 0)
            settings.emplace_back(*setting);
    settings.emplace_back("VGA_VIDEO=headless");
    settings.emplace_back("VGA_KEYS=" + keys);
    settings.emplace_back("VGA_SCREENSHOT=out.png");
    settings.emplace_back("VGA_TRACE=trace.txt");
    std::vector<char*> environment;
    for (std::string& setting : settings)
        environment.push_back(setting.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {MAPVIEW_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string& program = words.front();
    ProcessResult result;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program;
    if (spawned != 0)
        return result;
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.output = file_text("stdout.txt");
    result.errors = file_text("stderr.txt");
    return result;
}

std::string reported_map_problems() {
    testing::internal::CaptureStderr();
    report_map_problems();
    return testing::internal::GetCapturedStderr();
}

void ViewerTest::SetUp() {
    emupc::reset();
    previous_directory = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "viewer_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
    std::filesystem::current_path(directory);
}

void ViewerTest::TearDown() {
    release_map_data();
    loaded_shade_maps = ShadeMapSet{};
    // The programs never release the frame buffer; every test's init_display makes one.
    std::free(display_geometry.frame_buffer);
    display_geometry = DisplayGeometry{};
    reported_map_problems();
    std::filesystem::current_path(previous_directory);
    std::filesystem::remove_all(directory);
}
