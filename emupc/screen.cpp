// What the screen does with mode changes: the window opens on entering graphics
// and closes on leaving it, and the VGA_SCREENSHOT file receives the picture that
// was on screen when the program left graphics or ended in it. While the window is
// open it gets a new frame only when the picture has changed; an unchanged picture
// tells the keyboard that a polling program has nothing new to show.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emupc/adapter.h"
#include "emupc/machine.h"
#include "emupc/picture.h"
#include "emupc/run_end.h"
#include "emupc/screen.h"
#include "emupc/screen_window.h"
#include "emupc/screenshot_png.h"

namespace emupc {

// The configuration from start-up.
static constinit ScreenKind screen_kind = ScreenKind::headless;
static constinit WindowAspect window_aspect = WindowAspect::square;
static constinit const char* screenshot_path = nullptr;
static constinit const char* program_name = "";
static constinit bool exit_hook_set = false;

// The run's state: between enter_graphics and leave_graphics, and the window.
static constinit bool in_graphics = false;
static constinit bool window_is_open = false;
static constinit bool window_has_frame = false;  // a first frame was presented
static constinit bool picture_still = false;     // the last refresh found nothing new
static constinit std::chrono::steady_clock::time_point last_refresh{};
static constinit Picture presented{};  // the window's last frame
static constinit Picture sampled{};    // for sample_picture_changed
static constinit bool have_sample = false;

static bool same_picture(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// What the picture is made of: video memory, the registers the display side reads and
// the DAC. A refresh that finds them as they were at the last one has nothing new to
// show and derives no picture: a program that draws the same frame again and again (the
// viewer) stores the same bytes, and comparing them costs far less than the picture.
struct PictureSources {
    decltype(Adapter::planes) planes;
    decltype(Adapter::crtc) crtc;
    decltype(Adapter::attribute) attribute;
    bool palette_address_source;
    decltype(Adapter::dac) dac;
};
static constinit PictureSources refreshed_sources{};  // at the last refresh
static constinit bool have_refreshed_sources = false;

// Both kept out of line: the builder's table build has every call it makes inlined
// (flattened), and these copies, which only a window needs, would crowd its loop.
[[gnu::noinline]] static bool sources_as_refreshed() {
    const PictureSources& s = refreshed_sources;
    return have_refreshed_sources && std::memcmp(&s.planes, &adapter.planes, sizeof s.planes) == 0 &&
           std::memcmp(&s.crtc, &adapter.crtc, sizeof s.crtc) == 0 &&
           std::memcmp(&s.attribute, &adapter.attribute, sizeof s.attribute) == 0 &&
           s.palette_address_source == adapter.palette_address_source &&
           std::memcmp(&s.dac, &adapter.dac, sizeof s.dac) == 0;
}

[[gnu::noinline]] static void keep_refreshed_sources() {
    PictureSources& s = refreshed_sources;
    std::memcpy(&s.planes, &adapter.planes, sizeof s.planes);
    std::memcpy(&s.crtc, &adapter.crtc, sizeof s.crtc);
    std::memcpy(&s.attribute, &adapter.attribute, sizeof s.attribute);
    s.palette_address_source = adapter.palette_address_source;
    std::memcpy(&s.dac, &adapter.dac, sizeof s.dac);
    have_refreshed_sources = true;
}

static void write_screenshot() {
    const Picture picture = screen_picture();
    if (picture.width == 0 || picture.height == 0) return;
    std::string why;
    if (write_png_file(screenshot_path, picture.rgb.data(), picture.width, picture.height, &why)) return;
    std::fprintf(stderr, "%s: VGA_SCREENSHOT: couldn't write '%s': %s.\n", program_name, screenshot_path, why.c_str());
    note_own_write_failure();
}

const char* screenshot_file() { return screenshot_path; }

void screen_at_end() {
    if (in_graphics) leave_graphics();
}

void configure_screen(ScreenKind kind, WindowAspect aspect, const char* path, const char* name) {
    screen_kind = kind;
    window_aspect = aspect;
    screenshot_path = path;
    program_name = name;
    if (!exit_hook_set && (path || kind == ScreenKind::window)) {
        std::atexit(screen_at_end);
        exit_hook_set = true;
    }
}

void screen_unattended() { screen_kind = ScreenKind::headless; }

static void forget_window() {
    window_is_open = false;
    retrace_follow_wall_clock(false);
    keyboard_window_open(false);
    presented = Picture{};
    have_refreshed_sources = false;
}

void screen_power_on() {
    if (window_is_open) window_close();
    forget_window();
    in_graphics = false;
    sampled = Picture{};
    have_sample = false;
    screen_kind = ScreenKind::headless;
    screenshot_path = nullptr;
}

void enter_graphics() {
    in_graphics = true;
    if (screen_kind != ScreenKind::window || window_is_open) return;
    const ScreenGeometry geometry = screen_geometry();
    const std::string title = std::string(program_name) + " - press a key to end";
    window_is_open = window_open(title.c_str(), geometry.width, geometry.height, window_aspect);
    if (!window_is_open) return;
    window_has_frame = false;
    picture_still = false;
    retrace_follow_wall_clock(true);
    keyboard_window_open(true);
}

void screen_refresh_now() {
    if (!window_is_open) return;
    last_refresh = std::chrono::steady_clock::now();
    picture_still = window_has_frame && sources_as_refreshed();
    if (picture_still) return;
    keep_refreshed_sources();
    Picture picture = screen_picture();
    picture_still = window_has_frame && same_picture(picture, presented);
    if (picture_still) return;
    window_present(picture.rgb.data(), picture.width, picture.height);
    window_has_frame = true;
    presented = std::move(picture);
}

void screen_refresh() {
    if (!window_is_open) return;
    const auto period = std::chrono::duration<double>(1.0 / refresh_rate_hz());
    if (std::chrono::steady_clock::now() - last_refresh >= period) screen_refresh_now();
}

bool screen_still() { return window_is_open && picture_still; }

bool sample_picture_changed() {
    Picture picture = screen_picture();
    if (have_sample && same_picture(picture, sampled)) return false;
    sampled = std::move(picture);
    have_sample = true;
    return true;
}

void leave_graphics() {
    in_graphics = false;
    if (screenshot_path) write_screenshot();
    if (window_is_open) {
        window_close();
        forget_window();
    }
}

}  // namespace emupc
