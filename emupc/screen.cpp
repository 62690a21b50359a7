// What the screen does with mode changes: the window opens on entering graphics
// and closes on leaving it, and the VGA_SCREENSHOT file receives the picture that
// was on screen when the program left graphics or ended in it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "emupc/adapter.h"
#include "emupc/emupc_testing.h"
#include "emupc/machine.h"
#include "emupc/screen.h"
#include "emupc/screen_window.h"
#include "emupc/screenshot_png.h"

namespace emupc {

static constinit ScreenKind screen_kind = ScreenKind::headless;
static constinit const char* screenshot_path = nullptr;
static constinit const char* window_title = "";
static constinit bool window_is_open = false;
static constinit bool exit_hook_set = false;
static constinit std::chrono::steady_clock::time_point last_present{};
static constinit std::vector<std::uint8_t> frame_indexes{};
static constinit std::vector<std::uint8_t> frame_rgb{};

static void write_screenshot() {
    const Picture picture = screen_picture();
    if (picture.width == 0 || picture.height == 0) return;
    if (!write_png_rgb(screenshot_path, picture.rgb.data(), picture.width, picture.height))
        std::fprintf(stderr, "%s: VGA_SCREENSHOT: cannot write '%s'\n", window_title, screenshot_path);
}

static void screen_at_exit() {
    if (in_graphics_mode()) leave_graphics();
}

void configure_screen(ScreenKind kind, const char* path, const char* program_name) {
    screen_kind = kind;
    screenshot_path = path;
    window_title = program_name;
    if (!exit_hook_set && (path || kind == ScreenKind::window)) {
        std::atexit(screen_at_exit);
        exit_hook_set = true;
    }
}

void screen_power_on() {
    if (window_is_open) window_close();
    window_is_open = false;
    retrace_follow_wall_clock(false);
    keyboard_window_open(false);
    screen_kind = ScreenKind::headless;
    screenshot_path = nullptr;
}

void enter_graphics() {
    if (screen_kind != ScreenKind::window || window_is_open) return;
    const ScreenGeometry geometry = screen_geometry();
    window_is_open = window_open(window_title, geometry.width, geometry.height);
    if (!window_is_open) return;
    retrace_follow_wall_clock(true);
    keyboard_window_open(true);
}

void screen_refresh() {
    if (!window_is_open) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_present < std::chrono::duration<double>(1.0 / refresh_rate_hz())) return;
    last_present = now;
    const ScreenGeometry geometry = screen_geometry();
    const std::size_t pixels = static_cast<std::size_t>(geometry.width) * geometry.height;
    frame_indexes.resize(pixels);
    frame_rgb.resize(3 * pixels);
    if (pixels) render_screen(frame_indexes.data(), frame_rgb.data(), geometry);
    window_present(frame_rgb.data(), geometry.width, geometry.height);
}

void leave_graphics() {
    if (screenshot_path) write_screenshot();
    if (window_is_open) {
        window_close();
        window_is_open = false;
        retrace_follow_wall_clock(false);
        keyboard_window_open(false);
    }
}

}  // namespace emupc
