// How the parts of the emulated PC meet: start-up, power-on state, the screen's
// reaction to mode changes, and the keyboard's sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emupc/screen_window.h"

namespace emupc {

// Before main, in the programs only (program_start.cpp): reads and checks the
// VGA_* settings (ends the process with one line on stderr when one is wrong),
// installs the ending handlers of run_end.h, then powers the machine on.
void start_up();

// Adapter registers as the BIOS leaves them for mode 03h, video memory and DAC
// cleared, retrace clock at its start.
void power_on_adapter();

// The screen side of a mode change: called by the video BIOS after it has set a
// graphics mode, and before it leaves one (while the picture is still there).
void enter_graphics();
void leave_graphics();
// The program ends: the screenshot of a program still in graphics, the window
// closed (at exit, and before the emulated PC's own Ctrl-Break).
void screen_at_end();

// With a window open: hands it the picture when a refresh period has passed and
// the picture has changed. Called on the program's thread from the slow paths
// (reads of 3DAh, keyboard calls, the wait for a keystroke).
void screen_refresh();
// The same at once, whatever the time: before the program blocks for a keystroke.
void screen_refresh_now();
// True while a window is open and its last refresh found the picture unchanged: a
// program that polls now has nothing new to show.
bool screen_still();
// Headless too: renders the picture and compares it with the one of the previous
// call; true when it differs (and at the first call).
bool sample_picture_changed();

enum class ScreenKind : std::uint8_t { headless, window };
// Screen chosen at start-up, the window's shape, and the file VGA_SCREENSHOT names
// (nullptr: none).
void configure_screen(ScreenKind kind, WindowAspect aspect, const char* screenshot_path, const char* program_name);
// The file VGA_SCREENSHOT names; nullptr when none.
const char* screenshot_file();
void screen_power_on();  // headless, no screenshot: the state tests start from

// The window is a source of keystrokes only while it is open; the keyboard's
// source (below) is the one in use otherwise, and the terminal alongside it. `ended`:
// no keystroke can come (standard input is not a terminal, or the terminal closed).
enum class KeySource : std::uint8_t { script, window, terminal, ended };
void keyboard_window_open(bool open);
// Keyboard back to an empty queue, no script, no calls counted, reading from source.
void keyboard_power_on(KeySource source);
// Parses a VGA_KEYS script; on success installs it as the keyboard's source.
bool install_key_script(const std::string& script, std::string* why);
// From now on no keystroke comes from any source, the queue emptied (run_unattended).
void keyboard_unattended();
// The screen opens no window unless VGA_VIDEO=window asked for one (run_unattended).
void screen_unattended();

// Keystrokes from the terminal that is standard input, each byte one keystroke
// (terminal_keyboard.cpp).
enum class InputResult : std::uint8_t { keys, none_now, ended };
void terminal_keyboard_use();
InputResult terminal_read(std::uint8_t* buffer, std::size_t room, bool wait, std::size_t* count);
// The descriptor to wait on for keystrokes from the terminal: standard input while
// it is the terminal of a job in the foreground, else -1.
int terminal_wait_descriptor();
// The terminal's settings back as they were; async-signal-safe.
void restore_terminal();

}  // namespace emupc
