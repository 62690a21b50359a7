// The programs in a real window on a virtual X display: the window's picture is the
// program's own screenshot at a whole-number scale, its keys are keystrokes, and
// closing it ends the program as Ctrl-Break does. Also the start-up check of
// VGA_VIDEO=window and the promise that a headless run never loads SDL.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"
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

// Where the grabbed window differs from the picture scaled up by `scale`, as a
// message; "" when every pixel of every scale x scale block matches.
std::string scaled_difference(const RgbImage& window, const RgbImage& picture, int scale) {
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

// A fresh directory with the programs' inputs for every test.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!WINDOW_SUPPORT) GTEST_SKIP() << "this build has no window support (SDL2's headers were not found)";
        write_file(path("palette.txt"), many_colored_palette());
        write_file(path("PALETTE.MAP"), many_colored_shade_maps());
        write_file(path("GLAZEMIX.MAP"), "2\r\n\r\n\r\n\r\n0\r\n1\r\n1\r\n1\r\n");
    }

    // The program in the test's directory, with `settings` and a PATH as its
    // whole environment. In a sanitizer build, leak checks are off: the
    // system's graphics and bus libraries that SDL brings in leave blocks at
    // exit, some in libraries already unloaded (the builder's and viewer's own
    // suites check the programs for leaks).
    ChildLaunch launch(const Program& program, std::vector<std::string> settings) const {
        ChildLaunch result;
        result.arguments = {program.path};
        if (program.builder) {
            result.arguments.push_back(path("palette.txt"));
            result.arguments.push_back(path("out.map"));
        }
        settings.push_back("PATH=/usr/bin:/bin");
        settings.push_back("ASAN_OPTIONS=detect_leaks=0");
        result.environment = settings;
        result.directory = scratch.directory;
        return result;
    }

    // Runs the program to its end.
    ChildEnd run(const Program& program, const std::vector<std::string>& settings) const {
        return run_child(launch(program, settings), run_timeout);
    }

    std::string path(const std::string& name) const { return scratch.path(name); }
    std::string file(const char* name) const { return file_contents(path(name)); }
    bool exists(const char* name) const { return std::filesystem::exists(path(name)); }

    ScratchDirectory scratch;
};

TEST_F(WindowTest, WindowThatCannotOpenIsRefusedAtStartUp) {
    struct Case {
        std::vector<std::string> settings;
        std::string line;
    };
    const Case cases[] = {
        {dead_display, "glazemix: VGA_VIDEO: couldn't open a window: couldn't reach the display DISPLAY=:65000.\n"},
        {{}, "glazemix: VGA_VIDEO: couldn't open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset).\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> settings = c.settings;
        settings.push_back("VGA_VIDEO=window");
        const ChildEnd end = run(glazemix, settings);
        EXPECT_EQ(end.status, 1) << describe(end);
        EXPECT_EQ(end.errors, c.line);
        EXPECT_EQ(end.output, "");
        EXPECT_FALSE(exists("out.map")) << "refused before the program opened its files";
    }
}

TEST_F(WindowTest, UnsetFallsBackToHeadlessWhenNoWindowOpens) {
    std::vector<std::string> settings = dead_display;
    settings.push_back("VGA_SCREENSHOT=" + path("shot.png"));
    const ChildEnd end = run(glazemix, settings);
    EXPECT_EQ(end.status, run_status) << describe(end) << "; " << end.errors;
    EXPECT_EQ(read_png(path("shot.png")).width, 360);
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
        const bool loaded = run(glazemix, settings).errors.find("libSDL2") != std::string::npos;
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

    // Starts the program in a window and waits for the window to appear. When none
    // does, the test fails with how the program ended, and *window is "".
    Child start_in_window(const Program& program, const std::vector<std::string>& arguments, std::string* window,
                          const std::vector<std::string>& more_settings = {}) const {
        std::vector<std::string> settings = display->environment();
        settings.insert(settings.end(), more_settings.begin(), more_settings.end());
        settings.push_back("VGA_VIDEO=window");
        settings.push_back("VGA_SCREENSHOT=" + path("shot.png"));
        ChildLaunch started = launch(program, settings);
        started.arguments.insert(started.arguments.end(), arguments.begin(), arguments.end());
        Child child = start_child(started);
        window->clear();
        if (child.pid < 0) return child;
        *window = display->wait_for_window(title_of(program));
        if (window->empty()) {
            const ChildEnd end = finish_child(child, 1s);
            ADD_FAILURE() << "no window titled " << title_of(program) << ": " << describe(end) << ", " << end.errors;
        }
        return child;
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
        {"Up", {0, 72}},    {"F1", {0, 59}},    {"Delete", {0, 83}}, {"Page_Down", {0, 81}}, {"Page_Up", {0, 73}},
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
    Child child = start_in_window(probe, {path("marker"), actions}, &window);
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(display->press_keys(window, names));
    const ChildEnd end = finish_child(child, run_timeout);
    EXPECT_EQ(end.status, 0) << describe(end);
    EXPECT_EQ(end.output, expected);
}

// The window goes when the program sets a text mode, and the keyboard is the
// terminal again: the probe waits on it with no window on screen.
TEST_F(OnDisplay, TextModeClosesTheWindow) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::vector<std::string> settings = display->environment();
    settings.push_back("VGA_VIDEO=window");
    ChildLaunch started = launch(probe, settings);
    started.arguments.insert(started.arguments.end(), {path("marker"), "grtr"});
    started.terminal = ttyname(slave);
    started.input.kind = Stream::terminal;
    Child child = start_child(started);
    close(slave);
    ASSERT_GT(child.pid, 0);
    const std::string window = display->wait_for_window(title_of(probe));
    EXPECT_FALSE(window.empty());
    EXPECT_TRUE(display->press_keys(window, {"w"}));
    EXPECT_TRUE(display->wait_until_gone(title_of(probe)));
    EXPECT_EQ(write(master, "s", 1), 1);
    const ChildEnd end = finish_child(child, run_timeout);
    EXPECT_EQ(end.status, 0) << describe(end);
    EXPECT_EQ(end.output, "read 119\nread 115\n");
    close(master);
}

class WindowRunTest : public OnDisplay, public testing::WithParamInterface<Program> {};

TEST_P(WindowRunTest, ShowsTheScreenAtAWholeScaleAndEndsOnAKey) {
    const Program& program = GetParam();
    std::string window;
    Child child = start_in_window(program, {}, &window);
    ASSERT_FALSE(window.empty());
    RgbImage shown;
    const bool steady = display->grab_steady(window, &shown);
    EXPECT_TRUE(steady) << "the window's picture never settled";
    EXPECT_TRUE(display->press_keys(window, {"space"}));
    const ChildEnd end = finish_child(child, run_timeout);
    ASSERT_EQ(end.status, run_status) << describe(end) << "; " << end.errors;

    const RgbImage screenshot = read_png(path("shot.png"));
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
    Child child = start_in_window(program, {}, &window);
    ASSERT_FALSE(window.empty());
    RgbImage shown;
    EXPECT_TRUE(display->grab_steady(window, &shown));  // the builder is in its key wait, the viewer drawing
    ASSERT_TRUE(display->request_close(window));
    const ChildEnd end = finish_child(child, run_timeout);
    EXPECT_EQ(end.signal, SIGINT) << describe(end);
    EXPECT_FALSE(exists("shot.png")) << "the program ended before leaving graphics";
    if (!program.builder) return;
    // The builder closed its output before the key wait: the table is complete,
    // the same as a headless run's.
    const std::string windowed_table = file("out.map");
    const ChildEnd headless = run(program, {"VGA_VIDEO=headless"});
    ASSERT_EQ(headless.status, run_status) << describe(headless);
    EXPECT_EQ(windowed_table, file("out.map"));
}

// The CPU time (user and system) a process has used so far.
double cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // Fields 14 and 15, counted from the state after the command's parenthesis (3).
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number)
        if (number >= 14) ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The viewer drawing its unchanging picture and the builder in its final key
// wait sleep in the emulated PC instead of spinning.
TEST_P(WindowRunTest, WaitingInAWindowCostsLittleCpu) {
    const Program& program = GetParam();
    std::string window;
    Child child = start_in_window(program, {}, &window);
    ASSERT_FALSE(window.empty());
    RgbImage shown;
    EXPECT_TRUE(display->grab_steady(window, &shown));
    constexpr auto measured = 3s;
    const double before = cpu_seconds(child.pid);
    std::this_thread::sleep_for(measured);
    const double share = (cpu_seconds(child.pid) - before) / std::chrono::duration<double>(measured).count();
    std::printf("%s waiting in a window: %.1f %% of a core\n", program.name, 100 * share);
    RecordProperty("cpu_percent", std::to_string(100 * share));
    EXPECT_LT(share, 0.10);
    EXPECT_TRUE(display->press_keys(window, {"space"}));
    EXPECT_EQ(finish_child(child, run_timeout).status, run_status);
}

// VGA_ASPECT=4:3: both modes fill the 4:3 shape a monitor gave them, from their
// whole-number scale (320 x 200 at 3x, 360 x 360 at 2x) stretched to 960 x 720.
TEST_P(WindowRunTest, FourByThreeShowsThePictureInTheMonitorsShape) {
    const Program& program = GetParam();
    std::string window;
    Child child = start_in_window(program, {}, &window, {"VGA_ASPECT=4:3"});
    ASSERT_FALSE(window.empty());
    RgbImage shown;
    EXPECT_TRUE(display->grab_steady(window, &shown));
    EXPECT_TRUE(display->press_keys(window, {"space"}));
    ASSERT_EQ(finish_child(child, run_timeout).status, run_status);
    EXPECT_EQ(shown.width, 960);
    EXPECT_EQ(shown.height, 720);
    const RgbImage screenshot = read_png(path("shot.png"));
    ASSERT_GT(screenshot.width, 2);
    // Where a pixel and its eight neighbours agree, the stretch shows its colour
    // exactly at the middle of where it lands.
    int compared = 0;
    const auto at = [](const RgbImage& picture, int x, int y) {
        const std::uint8_t* pixel = &picture.rgb[3 * (static_cast<std::size_t>(y) * picture.width + x)];
        return std::vector<int>{pixel[0], pixel[1], pixel[2]};
    };
    for (int y = 1; y + 1 < screenshot.height; y += 7)
        for (int x = 1; x + 1 < screenshot.width; x += 7) {
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) uniform = uniform && at(screenshot, x + dx, y + dy) == at(screenshot, x, y);
            if (!uniform || shown.width != 960 || shown.height != 720) continue;
            const int shown_x = (2 * x + 1) * shown.width / (2 * screenshot.width);
            const int shown_y = (2 * y + 1) * shown.height / (2 * screenshot.height);
            EXPECT_EQ(at(shown, shown_x, shown_y), at(screenshot, x, y)) << x << ", " << y;
            ++compared;
        }
    EXPECT_GT(compared, 10);
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowRunTest, testing::Values(glazemix, mapview),
                         [](const testing::TestParamInfo<Program>& param) { return std::string(param.param.name); });

// The 3DAh reads and keyboard answers of a trace, split into the probe's waits
// for a retrace (each begins at the probe's "out 3C4 02").
struct SeenValues {
    std::vector<std::vector<int>> retrace_waits;  // retrace bit of each read, repeats folded
    std::vector<int> reads_per_wait;
    std::vector<std::string> keyboard;
};

SeenValues seen_values(const std::string& trace) {
    SeenValues seen;
    std::istringstream lines(trace);
    std::string line;
    bool skip_next = false;
    while (std::getline(lines, line)) {
        if (line == "out 3C4 02") {
            seen.retrace_waits.emplace_back();
            seen.reads_per_wait.push_back(0);
            skip_next = true;  // the probe's own read of 3DAh
        } else if (line.starts_with("in 3DA ")) {
            if (skip_next || seen.retrace_waits.empty()) {
                skip_next = false;
                continue;
            }
            const int retrace = (std::stoi(line.substr(7), nullptr, 16) & 0x08) ? 1 : 0;
            std::vector<int>& wait = seen.retrace_waits.back();
            if (wait.empty() || wait.back() != retrace) wait.push_back(retrace);
            ++seen.reads_per_wait.back();
        } else if (line.starts_with("key ")) {
            seen.keyboard.push_back(line);
        }
    }
    return seen;
}

// Idling in a window changes how often a waiting program reads, not what it
// reads: each wait for a retrace sees the retrace come (after the end of one
// under way), and the keyboard gives the same answers in the same order as a
// headless run that spins on its simulated clock.
TEST_F(OnDisplay, IdlingChangesNothingThatTheProgramSees) {
    const std::string actions = "govovovpwt";
    std::vector<std::string> window_settings = display->environment();
    window_settings.insert(window_settings.end(),
                           {"VGA_VIDEO=window", "VGA_KEYS=30", "VGA_TRACE=" + path("window.txt")});
    ChildLaunch windowed = launch(probe, window_settings);
    windowed.arguments.insert(windowed.arguments.end(), {path("marker"), actions});
    Child child = start_child(windowed);
    ASSERT_GT(child.pid, 0);
    const ChildEnd windowed_end = finish_child(child, run_timeout);
    EXPECT_EQ(windowed_end.status, 0) << windowed_end.errors;
    ChildLaunch headless = launch(probe, {"VGA_VIDEO=headless", "VGA_KEYS=30", "VGA_TRACE=" + path("headless.txt")});
    headless.arguments.insert(headless.arguments.end(), {path("marker"), actions});
    const ChildEnd headless_end = run_child(headless, run_timeout);
    EXPECT_EQ(headless_end.status, 0);

    const SeenValues in_window = seen_values(file("window.txt"));
    const SeenValues spinning = seen_values(file("headless.txt"));
    ASSERT_EQ(in_window.retrace_waits.size(), 3u);
    ASSERT_EQ(spinning.retrace_waits.size(), 3u);
    const std::vector<int> fresh = {0, 1};
    const std::vector<int> after_one_under_way = {1, 0, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        for (const SeenValues* seen : {&in_window, &spinning}) {
            const std::vector<int>& wait = seen->retrace_waits[i];
            EXPECT_TRUE(wait == fresh || wait == after_one_under_way) << "wait " << i << ": " << testing::PrintToString(wait);
        }
        // Only the last half millisecond before an edge is spun, not the 14 ms of a frame.
        EXPECT_LT(in_window.reads_per_wait[i], 10000) << "wait " << i;
    }
    EXPECT_EQ(in_window.keyboard, spinning.keyboard);
    EXPECT_EQ(in_window.keyboard.size(), 30u);
    EXPECT_EQ(headless_end.output, "pending 0\npending -1\n");
}

// Keys typed on the terminal that started the program count while its window is
// open, read as without a window: raw, and the settings back at the end.
TEST_F(OnDisplay, TerminalKeysCountWhileTheWindowIsOpen) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios initial{};
    ASSERT_EQ(tcgetattr(slave, &initial), 0);
    std::vector<std::string> settings = display->environment();
    settings.push_back("VGA_VIDEO=window");
    ChildLaunch started = launch(probe, settings);
    started.arguments.insert(started.arguments.end(), {path("marker"), "grt"});
    started.terminal = ttyname(slave);
    started.input.kind = Stream::terminal;
    Child child = start_child(started);
    close(slave);
    ASSERT_GT(child.pid, 0);
    EXPECT_FALSE(display->wait_for_window(title_of(probe)).empty());
    bool raw = false;
    for (int i = 0; i < 500 && !raw; ++i) {
        termios now{};
        raw = tcgetattr(master, &now) == 0 && !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO);
        if (!raw) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(raw);
    EXPECT_EQ(write(master, "k", 1), 1);
    const ChildEnd end = finish_child(child, run_timeout);
    EXPECT_EQ(end.status, 0) << describe(end);
    EXPECT_EQ(end.output, "read 107\n");
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_EQ(after.c_lflag, initial.c_lflag);
    close(master);
}

// The X server ends under an open window: one line, and the end of a closed window.
TEST_F(WindowTest, DisplayThatGoesAwayEndsTheProgramAsAClosedWindow) {
    VirtualDisplay own;
    std::string why;
    if (!own.start(&why)) GTEST_SKIP() << "no virtual X display: " << why;
    std::vector<std::string> settings = own.environment();
    settings.push_back("VGA_VIDEO=window");
    Child child = start_child(launch(mapview, settings));
    ASSERT_GT(child.pid, 0);
    ASSERT_FALSE(own.wait_for_window(title_of(mapview)).empty()) << describe(finish_child(child, 1s));
    own.stop();
    const ChildEnd end = finish_child(child, run_timeout);
    EXPECT_EQ(end.signal, SIGINT) << describe(end);
    EXPECT_EQ(end.errors, "mapview: the window's display has gone away: ended as when the window is closed\n");
}

}  // namespace
