// No window in this build: every run is headless.
#include "emupc/screen_window.h"

#include <thread>

namespace emupc {

// Stands in for a window that never opens: the queries and the opening say no, and the two waits
// merely sleep.
bool window_supported() { return false; }

bool window_can_open(std::string* why) {
    *why = "this build has no window support";
    return false;
}

bool window_open(const char*, int, int, WindowAspect) { return false; }

void window_close() {}

void window_present(const std::uint8_t*, int, int) {}

// Returns at once without a deadline; the descriptor is not watched, so input there never shortens
// the sleep.
void window_wait_for_key(const std::chrono::steady_clock::time_point* deadline, int) {
    if (deadline) std::this_thread::sleep_until(*deadline);
}

void window_sleep_until(std::chrono::steady_clock::time_point wake) { std::this_thread::sleep_until(wake); }

}  // namespace emupc
