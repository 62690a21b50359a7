// The seam between the emulated PC and its window. The window file (SDL2, loaded
// with dlopen only when a window is wanted, or the web page's canvas) defines the
// functions but the last; builds without one link screen_window_none.cpp, whose
// twins say there is no window.
//
// Threading: the emulated PC calls the window's functions on the program's thread
// only. The window may run its own thread for events; from there it hands key
// presses to push_window_key, which is safe to call from that one other thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace emupc {

// True when this build can open a window at all.
bool window_supported();

// The start-up check of VGA_VIDEO=window: loads the window's library and opens
// the display once. False, with the reason in *why, when no window can be had.
bool window_can_open(std::string* why);

// How the window shows the picture: square pixels at a whole-number scale, or
// that scaled picture stretched to the 4:3 shape of the monitor it was made for,
// with sharp pixels (VGA_ASPECT).
enum class WindowAspect : std::uint8_t { square, four_by_three };

// The program enters graphics: open (or keep) a window titled `title` for a
// picture of width x height pixels. False when no window could be opened; the
// run then goes on headless. When the window's display goes away later, the
// program ends with one line on stderr as closing the window ends it.
bool window_open(const char* title, int width, int height, WindowAspect aspect);

// The program leaves graphics, or ends: close the window.
void window_close();

// A new frame: width x height x 3 bytes of 8-bit RGB, rows from the top, valid
// during the call. The emulated PC calls it at most at the adapter's refresh
// rate, from its slow paths (reads of 3DAh, keyboard calls, the wait for a
// keystroke). The size may change between frames: a program may reprogram the
// mode the BIOS set (the builder turns 320 x 200 into 360 x 360), and it is 0 x 0
// while the registers give no 256-colour picture.
void window_present(const std::uint8_t* rgb, int width, int height);

// While the window is open, the program's thread has nothing to do: returns when
// a key press has reached push_window_key since the last call, when `descriptor`
// (the terminal; -1 for none) has input, or at `deadline` (nullptr: none).
void window_wait_for_key(const std::chrono::steady_clock::time_point* deadline, int descriptor);

// While the window is open, the program's thread sleeps until `wake`.
void window_sleep_until(std::chrono::steady_clock::time_point wake);

// Defined by the emulated PC: a key press from the window as a keystroke (a
// character code). A full queue loses it, as the BIOS does.
void push_window_key(std::uint8_t code);

}  // namespace emupc
