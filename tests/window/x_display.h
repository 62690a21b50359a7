// A virtual X display for the window tests: Xvfb on a display number of its own,
// and what a user does with a window there, through xdotool and xwd.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/png_reader.h"

// The picture of an xwd file (24- or 32-bit true colour); false when it is not one.
bool decode_xwd(const std::string& file, RgbImage* picture, std::string* why);

class VirtualDisplay {
public:
    // Starts Xvfb with one 1280 x 1024 screen of 24-bit colour. False, with the
    // reason, when Xvfb or the tools are not there or the server does not start.
    bool start(std::string* why);
    void stop();
    ~VirtualDisplay() { stop(); }

    const std::string& name() const { return display_name; }  // ":N"
    // DISPLAY=:N and a PATH, for the programs and tools run on it.
    std::vector<std::string> environment() const;

    // The id of the window titled exactly `title`, waited for until it is on
    // screen (xdotool search --sync --onlyvisible); "" when none came in time.
    std::string wait_for_window(const std::string& title) const;
    // True once no window titled `title` is on screen any more.
    bool wait_until_gone(const std::string& title) const;
    bool grab(const std::string& window, RgbImage* picture) const;
    // Grabs until the picture has stayed the same for a while: the program has
    // reached a steady state (a key wait, or frames that repeat).
    bool grab_steady(const std::string& window, RgbImage* picture) const;
    // Focuses the window and types the keys (xdotool key names).
    bool press_keys(const std::string& window, const std::vector<std::string>& keys) const;
    // What the close button asks through a window manager: WM_DELETE_WINDOW.
    bool request_close(const std::string& window) const;

private:
    Child server;
    std::string display_name;
};
