// How the parts of the emulated PC meet: start-up, power-on state, the screen's
// reaction to mode changes, and the keyboard's sources.
#pragma once

#include <cstdint>
#include <string>

namespace emupc {

// Before main: reads and checks the VGA_* settings (ends the process with one line
// on stderr when one is wrong), then powers the machine on.
void start_up();

// Adapter registers as the BIOS leaves them for mode 03h, video memory and DAC
// cleared, retrace clock at its start.
void power_on_adapter();

// The screen side of a mode change: called by the video BIOS after it has set a
// graphics mode, and before it leaves one (while the picture is still there).
void enter_graphics();
void leave_graphics();

// With a window open: hands it a new frame when a refresh period has passed.
// Called on the program's thread from the slow paths (reads of 3DAh, keyboard
// calls, the wait for a keystroke).
void screen_refresh();

enum class ScreenKind : std::uint8_t { headless, window };
// Screen chosen at start-up, and the file VGA_SCREENSHOT names (nullptr: none).
void configure_screen(ScreenKind kind, const char* screenshot_path, const char* program_name);
void screen_power_on();  // headless, no screenshot: the state tests start from

// The window is a source of keystrokes only while it is open; the keyboard's
// source (below) is the one in use otherwise.
enum class KeySource : std::uint8_t { script, window, terminal, standard_input, ended };
void keyboard_window_open(bool open);
// Keyboard back to an empty queue, no script, no calls counted, reading from source.
void keyboard_power_on(KeySource source);
// Parses a VGA_KEYS script; on success installs it as the keyboard's source.
bool install_key_script(const std::string& script, std::string* why);

// Bytes of standard input as keystrokes (terminal_keyboard.cpp).
enum class InputResult : std::uint8_t { keys, none_now, ended };
void standard_input_use(bool terminal);
InputResult standard_input_read(std::uint8_t* buffer, std::size_t room, bool wait, std::size_t* count);

}  // namespace emupc
