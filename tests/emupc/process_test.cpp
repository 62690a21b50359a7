// The emulated PC as a program meets it: settings checked before main, standard
// input as the keyboard, the trace file and the screenshot. Each test runs the
// probe program with a controlled environment and standard input.
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emupc/emupc_testing.h"
#include "tests/emupc/probe_picture.h"

namespace {

enum class Stdin { null_device, closed, file };

struct ProbeRun {
    int status = -1;  // exit status, or -1 when the probe did not exit normally
    std::string out;
    std::string err;
};

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class Process : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "emupc_probe_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs the probe: it creates `marker` when its main runs, then does `actions`.
    ProbeRun run(const std::vector<std::string>& settings, const std::string& actions, Stdin input = Stdin::null_device,
            const std::string& input_bytes = "") {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string input_path = path("stdin");
        if (input == Stdin::file) {
            std::ofstream(input_path, std::ios::binary) << input_bytes;
            posix_spawn_file_actions_addopen(&files, 0, input_path.c_str(), O_RDONLY, 0);
        } else if (input == Stdin::null_device) {
            posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        } else {
            posix_spawn_file_actions_addclose(&files, 0);
        }
        const std::string out_path = path("stdout");
        const std::string err_path = path("stderr");
        posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        const std::string marker = path("marker");
        std::vector<std::string> args = {EMUPC_PROBE_PATH, marker, actions};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = settings;
        environment.push_back("PATH=/usr/bin:/bin");
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        ProbeRun result;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, EMUPC_PROBE_PATH, &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(spawned, 0);
        if (spawned != 0) return result;
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file(out_path);
        result.err = read_file(err_path);
        return result;
    }

    bool main_ran() const { return exists(path("marker")); }

    std::string dir;
};

TEST_F(Process, BadSettingsAreRefusedBeforeMainWithOneLine) {
    struct Case {
        std::vector<std::string> settings;
        std::string line;
    };
    const std::string trace = path("trace.txt");
    const std::string missing_dir_trace = path("no/such/dir/trace.txt");
    const Case cases[] = {
        {{"VGA_KEYS=3x", "VGA_TRACE=" + trace}, "emupc_probe: VGA_KEYS: '3x' is not N or N:C\n"},
        {{"VGA_KEYS=1,", "VGA_TRACE=" + trace}, "emupc_probe: VGA_KEYS: empty item in '1,'\n"},
        {{"VGA_VIDEO=bogus", "VGA_TRACE=" + trace}, "emupc_probe: VGA_VIDEO: 'bogus' is not window or headless\n"},
        {{"VGA_TRACE=" + missing_dir_trace},
         "emupc_probe: VGA_TRACE: cannot create '" + missing_dir_trace + "': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const ProbeRun result = run(c.settings, "gp");
        EXPECT_EQ(result.status, 1) << c.line;
        EXPECT_EQ(result.err, c.line);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(main_ran()) << c.line;
        EXPECT_FALSE(exists(trace)) << "no file is created: " << c.line;
    }
}

// Without a display no window can open, whether or not the build has window
// support: the reason depends on the build.
TEST_F(Process, WindowWithoutDisplayIsRefusedBeforeMainWithOneLine) {
    const std::string trace = path("trace.txt");
    const ProbeRun result = run({"VGA_VIDEO=window", "VGA_TRACE=" + trace}, "gp");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("emupc_probe: VGA_VIDEO: ")) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(main_ran());
    EXPECT_FALSE(exists(trace));
}

TEST_F(Process, EmptySettingsCountAsUnset) {
    const ProbeRun result = run({"VGA_KEYS=", "VGA_VIDEO=", "VGA_TRACE=", "VGA_SCREENSHOT="}, "gpr");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "pending 0\nread 0\n");
    EXPECT_TRUE(main_ran());
}

TEST_F(Process, HeadlessWhenAsked) {
    const ProbeRun result = run({"VGA_VIDEO=headless", "DISPLAY=:0"}, "p");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST_F(Process, StandardInputBytesAreKeystrokesUntilItEnds) {
    const ProbeRun result = run({}, "pprrrp", Stdin::file, "a\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "pending -1\npending -1\nread 97\nread 10\nread 0\npending 0\n");
}

TEST_F(Process, EmptyOrClosedStandardInputIsEndedInput) {
    for (Stdin input : {Stdin::null_device, Stdin::closed}) {
        const ProbeRun result = run({}, "prr", input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "pending 0\nread 0\nread 0\n");
    }
}

TEST_F(Process, ScriptComesBeforeStandardInput) {
    const ProbeRun result = run({"VGA_KEYS=2:x"}, "pprr", Stdin::file, "abc");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "pending 0\npending -1\nread 120\nread 0\n");
}

TEST_F(Process, TraceFileHasEveryAccessInOrder) {
    const std::string trace = path("trace.txt");
    const ProbeRun result = run({"VGA_TRACE=" + trace, "VGA_KEYS=0:A"}, "oprt");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(trace), "out 3C4 02\nin 3DA 00\nkey check FF\nkey read 41\nbios set 03\n");
}

// Decodes an 8-bit RGB PNG; false when it is not one.
bool decode_png(const std::string& file, int* width, int* height, std::vector<std::uint8_t>* rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    const bool plain_rgb = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return plain_rgb;
}

void expect_probe_picture(const std::string& file) {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(decode_png(file, &width, &height, &rgb)) << file;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 200);
    const std::uint8_t* palette = emupc::bios_default_palette();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = probe_colour(x, y);
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * width + x);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(rgb[at + c], emupc::dac_to_8bit(palette[3 * index + c]))
                    << "(" << x << ", " << y << ") channel " << c;
        }
}

TEST_F(Process, ScreenshotAtExitInGraphics) {
    const std::string shot = path("shot.png");
    const ProbeRun result = run({"VGA_SCREENSHOT=" + shot}, "gp");
    EXPECT_EQ(result.status, 0) << result.err;
    expect_probe_picture(shot);
}

TEST_F(Process, ScreenshotWhenLeavingGraphics) {
    const std::string shot = path("shot.png");
    const ProbeRun result = run({"VGA_SCREENSHOT=" + shot}, "gtp");
    EXPECT_EQ(result.status, 0) << result.err;
    expect_probe_picture(shot);
}

TEST_F(Process, NoScreenshotWithoutGraphics) {
    const std::string shot = path("shot.png");
    const ProbeRun result = run({"VGA_SCREENSHOT=" + shot}, "ptp");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(exists(shot));
}

TEST_F(Process, FailedScreenshotNamesTheFile) {
    const std::string shot = path("no/dir/shot.png");
    const ProbeRun result = run({"VGA_SCREENSHOT=" + shot}, "g");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "emupc_probe: VGA_SCREENSHOT: cannot write '" + shot + "'\n");
}

}  // namespace
