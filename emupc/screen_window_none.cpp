// No window in this build: every run is headless.
#include "emupc/screen_window.h"

namespace emupc {

bool window_supported() { return false; }

bool window_can_open(std::string* why) {
    *why = "this build has no window support";
    return false;
}

bool window_open(const char*, int, int, WindowAspect) { return false; }

void window_close() {}

void window_present(const std::uint8_t*, int, int) {}

}  // namespace emupc
