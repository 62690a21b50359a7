// The programs in a real window on a virtual X display: the window's picture is the
// program's own screenshot at a whole-number scale, its keys are keystrokes, and
// closing it ends the program as Ctrl-Break does. Also the start-up check of
// VGA_VIDEO=window and the promise that a headless run never loads SDL.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/processes.h"
#include "tests/window/x_display.h"

using namespace std::chrono_literals;

namespace {

constexpr auto run_timeout = 120s;  // a whole run on a loaded machine; nothing is timed
constexpr int run_status = 255;     // the programs' status after every run

struct Program {
    const char* name;
    const char* path;
    bool builder;  // takes the palette and output files; else the viewer, reading its files here
    int scale;     // on the virtual display's 1280 x 1024 desktop
};
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }
constexpr Program glazemix{"glazemix", GLAZEMIX_PROGRAM, true, 2};  // 360 x 360
constexpr Program mapview{"mapview", MAPVIEW_PROGRAM, false, 3};    // 320 x 200
// The emulated PC's test program: it sets mode 13h, draws, reads keys and prints
// their codes, sets mode 03h, as its second argument spells.
constexpr Program probe{"emupc_probe", EMUPC_PROBE_PROGRAM, false, 3};
// The window's title: the program's name, then how to end it.
std::string title_of(const Program& program) { return std::string(program.name) + " - press a key to end"; }

// A display that names no X server, for runs where no window can open.
const std::vector<std::string> dead_display = {"DISPLAY=:65000"};

RgbPicture read_png(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    RgbPicture picture;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return picture;
    }
    png.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << png.message;
        return picture;
    }
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    return picture;
}

// Where the grabbed window differs from the picture scaled up by `scale`, as a
// message; "" when every pixel of every scale x scale block matches.
std::string scaled_difference(const RgbPicture& window, const RgbPicture& picture, int scale) {
    if (window.width != picture.width * scale || window.height != picture.height * scale)
        return "window is " + std::to_string(window.width) + " x " + std::to_string(window.height) + ", not " +
               std::to_string(scale) + " x the " + std::to_string(picture.width) + " x " +
               std::to_string(picture.height) + " screenshot";
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const std::uint8_t* shown = &window.rgb[3 * (static_cast<std::size_t>(y) * window.width + x)];
            const std::uint8_t* meant =
                &picture.rgb[3 * (static_cast<std::size_t>(y / scale) * picture.width + x / scale)];
            if (!std::equal(shown, shown + 3, meant))
                return "window pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(shown[0]) + " " + std::to_string(shown[1]) + " " + std::to_string(shown[2]) +
                       ", the screenshot has " + std::to_string(meant[0]) + " " + std::to_string(meant[1]) + " " +
                       std::to_string(meant[2]);
        }
    }
    return "";
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// 97 colours that all differ, in 8-bit units, for the builder.
std::string many_colored_palette() {
    std::string text = "97\n";
    for (int i = 0; i < 97; ++i)
        text += std::to_string((i * 67 + 5) % 256) + " " + std::to_string((i * 29 + 200) % 256) + " " +
                std::to_string((i * i * 3 + 17) % 256) + "\n";
    return text;
}

// 256 colours in DAC units and 200 maps whose entries differ from their
// neighbours', for the viewer: a picture with no two rows or columns alike.
std::string many_colored_shade_maps() {
    std::string text = "256\n200\n";
    for (int i = 0; i < 256; ++i)
        text += std::to_string((i * 5 + 9) % 64) + " " + std::to_string(63 - i % 61) + " " +
                std::to_string((i * 11 + 30) % 64) + "\n";
    for (int map = 0; map < 200; ++map) {
        for (int entry = 0; entry < 256; ++entry) text += std::to_string((map * 13 + entry * 7 + 3) % 256) + " ";
        text += "\n";
    }
    return text;
}

bool killed_by_sigint(const std::optional<int>& status) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT;
}

bool ended_with(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

std::string describe(const std::optional<int>& status) {
    if (!status) return "still running at the deadline";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "wait status " + std::to_string(*status);
}

// A fresh directory with the programs' inputs for every test.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!WINDOW_SUPPORT) GTEST_SKIP() << "this build has no window support (SDL2's headers were not found)";
        std::string pattern = (std::filesystem::temp_directory_path() / "window_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        write_text(directory / "palette.txt", many_colored_palette());
        write_text(directory / "PALETTE.MAP", many_colored_shade_maps());
        write_text(directory / "GLAZEMIX.MAP", "2\r\n\r\n\r\n\r\n0\r\n1\r\n1\r\n1\r\n");
    }
    void TearDown() override {
        if (!directory.empty()) std::filesystem::remove_all(directory);
    }

    // The program in the test's directory, with `settings` and a PATH as its
    // whole environment. In a sanitizer build, leak checks are off: the
    // system's graphics and bus libraries that SDL brings in leave blocks at
    // exit, some in libraries already unloaded (the builder's and viewer's own
    // suites check the programs for leaks).
    Launch launch(const Program& program, std::vector<std::string> settings) const {
        Launch result;
        result.arguments = {program.path};
        if (program.builder) {
            result.arguments.push_back((directory / "palette.txt").string());
            result.arguments.push_back((directory / "out.map").string());
        }
        settings.push_back("PATH=/usr/bin:/bin");
        settings.push_back("ASAN_OPTIONS=detect_leaks=0");
        result.environment = settings;
        result.directory = directory.string();
        result.output_path = (directory / "stdout.txt").string();
        result.error_path = (directory / "stderr.txt").string();
        return result;
    }

    // Runs the program to its end.
    std::optional<int> run(const Program& program, const std::vector<std::string>& settings) const {
        const pid_t pid = start_process(launch(program, settings));
        EXPECT_GT(pid, 0) << program.path;
        return pid > 0 ? wait_for_exit(pid, run_timeout) : std::nullopt;
    }

    std::string file(const char* name) const { return read_whole_file((directory / name).string()); }
    bool exists(const char* name) const { return std::filesystem::exists(directory / name); }

    std::filesystem::path directory;
};

TEST_F(WindowTest, WindowThatCannotOpenIsRefusedAtStartUp) {
    struct Case {
        std::vector<std::string> settings;
        std::string line;
    };
    const Case cases[] = {
        {dead_display, "glazemix: VGA_VIDEO: cannot open a window: cannot reach the display DISPLAY=:65000\n"},
        {{}, "glazemix: VGA_VIDEO: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> settings = c.settings;
        settings.push_back("VGA_VIDEO=window");
        const std::optional<int> status = run(glazemix, settings);
        EXPECT_TRUE(ended_with(status, 1)) << describe(status);
        EXPECT_EQ(file("stderr.txt"), c.line);
        EXPECT_EQ(file("stdout.txt"), "");
        EXPECT_FALSE(exists("out.map")) << "refused before the program opened its files";
    }
}

TEST_F(WindowTest, UnsetFallsBackToHeadlessWhenNoWindowOpens) {
    std::vector<std::string> settings = dead_display;
    settings.push_back("VGA_SCREENSHOT=" + (directory / "shot.png").string());
    const std::optional<int> status = run(glazemix, settings);
    EXPECT_TRUE(ended_with(status, run_status)) << describe(status) << "; " << file("stderr.txt");
    EXPECT_EQ(read_png((directory / "shot.png").string()).width, 360);
    EXPECT_FALSE(file("out.map").empty());
}

// The dynamic loader's own account of what it loads (LD_DEBUG=files) shows
// whether SDL came into the process.
TEST_F(WindowTest, HeadlessRunsNeverLoadSdl) {
    struct Case {
        std::vector<std::string> settings;
        bool loads_sdl;
    };
    const Case cases[] = {
        {{"VGA_VIDEO=headless", "DISPLAY=:65000"}, false},
        {{}, false},  // unset, and no display
        {{"VGA_VIDEO=window", "DISPLAY=:65000"}, true},  // the check sees a load
    };
    for (const Case& c : cases) {
        std::vector<std::string> settings = c.settings;
        settings.push_back("LD_DEBUG=files");
        run(glazemix, settings);
        const bool loaded = file("stderr.txt").find("libSDL2") != std::string::npos;
        EXPECT_EQ(loaded, c.loads_sdl) << testing::PrintToString(c.settings);
    }
}

// The programs on a virtual display, one for the whole suite.
class OnDisplay : public WindowTest {
protected:
    static void SetUpTestSuite() {
        if (!WINDOW_SUPPORT) return;
        display = new VirtualDisplay;
        if (!display->start(&no_display_reason)) {
            delete display;
            display = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!display) GTEST_SKIP() << "no virtual X display: " << no_display_reason;
    }

    // Starts the program in a window and waits for the window to appear.
    pid_t start_in_window(const Program& program, const std::vector<std::string>& arguments, std::string* window) const {
        std::vector<std::string> settings = display->environment();
        settings.push_back("VGA_VIDEO=window");
        settings.push_back("VGA_SCREENSHOT=" + (directory / "shot.png").string());
        Launch started = launch(program, settings);
        started.arguments.insert(started.arguments.end(), arguments.begin(), arguments.end());
        const pid_t pid = start_process(started);
        if (pid > 0) *window = display->wait_for_window(title_of(program));
        return pid;
    }

    static inline VirtualDisplay* display = nullptr;
    static inline std::string no_display_reason;
};

TEST_F(OnDisplay, KeyPressesAreDosKeystrokes) {
    struct Key {
        const char* name;  // as xdotool names it
        std::vector<int> codes;
    };
    const Key keys[] = {
        {"a", {97}},        {"Z", {90}},   {"space", {32}},   {"Return", {13}}, {"KP_Enter", {13}},
        {"Escape", {27}},   {"BackSpace", {8}}, {"Tab", {9}}, {"ctrl+a", {1}},  {"ctrl+z", {26}},
        {"Up", {0, 72}},    {"F1", {0, 59}},    {"Delete", {0, 83}},
    };
    std::vector<std::string> names;
    std::string expected;
    std::string actions = "g";
    for (const Key& key : keys) {
        names.push_back(key.name);
        for (int code : key.codes) {
            expected += "read " + std::to_string(code) + "\n";
            actions += "r";
        }
    }
    actions += "t";
    std::string window;
    const pid_t pid = start_in_window(probe, {(directory / "marker").string(), actions}, &window);
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(window.empty()) << "no probe window: " << describe(wait_for_exit(pid, 1s));
    EXPECT_TRUE(display->press_keys(window, names));
    const std::optional<int> status = wait_for_exit(pid, run_timeout);
    EXPECT_TRUE(ended_with(status, 0)) << describe(status);
    EXPECT_EQ(file("stdout.txt"), expected);
}

// The window goes when the program sets a text mode, and the keyboard is
// standard input again: the probe waits on it with no window on screen.
TEST_F(OnDisplay, TextModeClosesTheWindow) {
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    std::vector<std::string> settings = display->environment();
    settings.push_back("VGA_VIDEO=window");
    Launch started = launch(probe, settings);
    started.arguments.insert(started.arguments.end(), {(directory / "marker").string(), "grtr"});
    started.input = input[0];
    const pid_t pid = start_process(started);
    close(input[0]);
    ASSERT_GT(pid, 0);
    const std::string window = display->wait_for_window(title_of(probe));
    EXPECT_FALSE(window.empty());
    EXPECT_TRUE(display->press_keys(window, {"w"}));
    EXPECT_TRUE(display->wait_until_gone(title_of(probe)));
    EXPECT_EQ(write(input[1], "s", 1), 1);
    close(input[1]);
    const std::optional<int> status = wait_for_exit(pid, run_timeout);
    EXPECT_TRUE(ended_with(status, 0)) << describe(status);
    EXPECT_EQ(file("stdout.txt"), "read 119\nread 115\n");
}

class WindowRunTest : public OnDisplay, public testing::WithParamInterface<Program> {};

TEST_P(WindowRunTest, ShowsTheScreenAtAWholeScaleAndEndsOnAKey) {
    const Program& program = GetParam();
    std::string window;
    const pid_t pid = start_in_window(program, {}, &window);
    ASSERT_GT(pid, 0);
    if (window.empty()) {
        ADD_FAILURE() << "no window titled " << title_of(program) << ": " << describe(wait_for_exit(pid, 1s)) << ", "
                      << file("stderr.txt");
        return;
    }
    RgbPicture shown;
    const bool steady = display->grab_steady(window, &shown);
    EXPECT_TRUE(steady) << "the window's picture never settled";
    EXPECT_TRUE(display->press_keys(window, {"space"}));
    const std::optional<int> status = wait_for_exit(pid, run_timeout);
    ASSERT_TRUE(ended_with(status, run_status)) << describe(status) << "; " << file("stderr.txt");

    const RgbPicture screenshot = read_png((directory / "shot.png").string());
    ASSERT_GT(screenshot.width, 0);
    if (steady) {
        EXPECT_EQ(scaled_difference(shown, screenshot, program.scale), "");
    }
    EXPECT_TRUE(std::any_of(screenshot.rgb.begin(), screenshot.rgb.end(), [](std::uint8_t v) { return v != 0; }))
        << "the fixture gives a picture that is not all black";
}

TEST_P(WindowRunTest, ClosingTheWindowEndsTheProgramAsCtrlBreak) {
    const Program& program = GetParam();
    std::string window;
    const pid_t pid = start_in_window(program, {}, &window);
    ASSERT_GT(pid, 0);
    if (window.empty()) {
        ADD_FAILURE() << "no window titled " << title_of(program) << ": " << describe(wait_for_exit(pid, 1s));
        return;
    }
    RgbPicture shown;
    EXPECT_TRUE(display->grab_steady(window, &shown));  // the builder is in its key wait, the viewer drawing
    ASSERT_TRUE(display->request_close(window));
    const std::optional<int> status = wait_for_exit(pid, run_timeout);
    EXPECT_TRUE(killed_by_sigint(status)) << describe(status);
    EXPECT_FALSE(exists("shot.png")) << "the program ended before leaving graphics";
    if (!program.builder) return;
    // The builder closed its output before the key wait: the table is complete,
    // the same as a headless run's.
    const std::string windowed_table = file("out.map");
    const std::optional<int> headless = run(program, {"VGA_VIDEO=headless"});
    ASSERT_TRUE(ended_with(headless, run_status)) << describe(headless);
    EXPECT_EQ(windowed_table, file("out.map"));
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowRunTest, testing::Values(glazemix, mapview),
                         [](const testing::TestParamInfo<Program>& param) { return std::string(param.param.name); });

}  // namespace
