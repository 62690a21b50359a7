// The VGA_* settings, read and checked at start-up before the program's main
// runs. A wrong setting ends the process with status 1 and one line on stderr
// naming it, before any file is opened or created. An empty setting counts as
// unset.
//   VGA_KEYS=N[:C|:KEY],...   keystroke script
//   VGA_VIDEO=window|headless
//   VGA_ASPECT=square|4:3  the window's shape
//   VGA_TRACE=FILE       trace of every access
//   VGA_SCREENSHOT=FILE.png
#include "emupc/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/pc_services.h"
#include "emupc/access_trace.h"
#include "emupc/machine.h"
#include "emupc/run_end.h"
#include "emupc/screen_window.h"

namespace emupc {

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

[[noreturn]] static void refuse(const char* name, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s.\n", program_invocation_short_name, name, why.c_str());
    _exit(1);
}

// VGA_VIDEO=window was given: an unattended run still opens its window then.
static bool window_asked_for = false;

static ScreenKind choose_screen(const char* video) {
    if (!video) {
        const bool display_there = setting("DISPLAY") || setting("WAYLAND_DISPLAY");
        return window_supported() && display_there ? ScreenKind::window : ScreenKind::headless;
    }
    if (std::strcmp(video, "headless") == 0) return ScreenKind::headless;
    if (std::strcmp(video, "window") == 0) {
        if (std::string why; !window_can_open(&why)) refuse("VGA_VIDEO", why);
        window_asked_for = true;
        return ScreenKind::window;
    }
    refuse("VGA_VIDEO", std::string("'") + video + "' is not window or headless");
}

static WindowAspect choose_aspect(const char* aspect) {
    if (!aspect || std::strcmp(aspect, "square") == 0) return WindowAspect::square;
    if (std::strcmp(aspect, "4:3") == 0) return WindowAspect::four_by_three;
    refuse("VGA_ASPECT", std::string("'") + aspect + "' is not square or 4:3");
}

void start_up() {
    install_run_end();
    power_on_adapter();
    const char* keys = setting("VGA_KEYS");
    const WindowAspect aspect = choose_aspect(setting("VGA_ASPECT"));
    const ScreenKind screen = choose_screen(setting("VGA_VIDEO"));
    if (keys) {
        std::string why;
        if (!install_key_script(keys, &why)) refuse("VGA_KEYS", why);
    } else if (isatty(STDIN_FILENO)) {
        terminal_keyboard_use();
        keyboard_power_on(KeySource::terminal);
    } else {
        // Standard input is the script's, never keystrokes: no keystroke can come.
        keyboard_power_on(KeySource::ended);
    }
    // Last: the one check that may create a file (empty, and emptied of what it held only
    // once the trace begins, so that a program can still refuse it: protect_program_file).
    if (const char* trace = setting("VGA_TRACE"); trace && !open_trace_file(trace))
        refuse("VGA_TRACE", std::string("couldn't create '") + trace + "': " + std::strerror(errno));
    configure_screen(screen, aspect, setting("VGA_SCREENSHOT"), program_invocation_short_name);
}

}  // namespace emupc

void run_unattended() {
    emupc::keyboard_unattended();
    if (!emupc::window_asked_for) emupc::screen_unattended();
}
