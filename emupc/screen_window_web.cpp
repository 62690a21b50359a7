// The window of the emulated PC in a web page. The program runs in a Web Worker;
// this file hands its frames to the script that hosts it there (the worker posts
// them to the page, which draws them on a canvas) and takes the page's key
// presses as keystrokes. The host gives the module an object `screen` with
// open(width, height, aspect, title), present(rgb, width, height) and close().
//
// A worker gets its messages, the key presses among them, only between tasks: so
// the program's waits return to the browser's event loop (the module is built
// with Asyncify), and so does each new frame, which comes at the adapter's
// refresh rate at most, so that a build that never waits can still be stopped.
#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include "emupc/extended_keys.h"
#include "emupc/picture.h"
#include "emupc/screen_window.h"

namespace emupc {

namespace {

// Keystrokes as the DOS keyboard gives them, for the browser's names of keys that give
// no character.
constexpr std::uint8_t enter_code = 13;

struct NamedCode {
    std::string_view name;
    std::uint8_t code;
};
constexpr NamedCode control_keys[] = {{"Enter", enter_code}, {"Escape", 27}, {"Backspace", 8}, {"Tab", 9}};
constexpr unsigned ascii_end = 0x80;

// clang-format off
EM_JS(void, host_open, (int width, int height, int four_by_three, const char* title), {
    Module["screen"].open(width, height, four_by_three ? "4:3" : "square", UTF8ToString(title));
});

EM_JS(void, host_present, (const std::uint8_t* rgb, int width, int height), {
    Module["screen"].present(HEAPU8.subarray(rgb, rgb + 3 * width * height), width, height);
});

EM_JS(void, host_close, (), {
    Module["screen"].close();
});

// Lets the worker take the messages that came in the meantime: a task of its own
// that a message channel queues behind them, which unlike a timer of 0 ms is not
// held back to 4 ms when it comes often.
EM_ASYNC_JS(void, host_yield, (), {
    await new Promise(resolve => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
    });
});

EM_ASYNC_JS(void, host_sleep, (double milliseconds), {
    await new Promise(resolve => setTimeout(resolve, milliseconds));
});
// clang-format on

void sleep_until(std::chrono::steady_clock::time_point wake) {
    const auto left = std::chrono::duration<double, std::milli>(wake - std::chrono::steady_clock::now());
    if (left.count() > 0) host_sleep(left.count());
    else host_yield();
}

}  // namespace

bool window_supported() { return true; }

// The page is there as long as the worker runs.
bool window_can_open(std::string*) { return true; }

bool window_open(const char* title, int width, int height, WindowAspect aspect) {
    host_open(width, height, aspect == WindowAspect::four_by_three, title);
    return true;
}

// The page keeps the last picture, as a screenshot would: the one on screen now,
// which the last refresh may not have handed over yet.
void window_close() {
    const Picture picture = screen_picture();
    if (picture.width > 0 && picture.height > 0) host_present(picture.rgb.data(), picture.width, picture.height);
    host_close();
}

void window_present(const std::uint8_t* rgb, int width, int height) {
    host_present(rgb, width, height);
    host_yield();
}

// Nobody holds a finished run in a page for a last key: a wait for a keystroke
// without end (the builder's, after its build) is met at once by Enter, as the
// user who came for the file would press it; the picture stays on the canvas.
void window_wait_for_key(const std::chrono::steady_clock::time_point* deadline, int) {
    if (!deadline) {
        push_window_key(enter_code);
        return;
    }
    sleep_until(*deadline);
}

void window_sleep_until(std::chrono::steady_clock::time_point wake) { sleep_until(wake); }

}  // namespace emupc

// A key pressed in the page, by the browser's name for it (KeyboardEvent.key): a
// character of ASCII is its code, as in the PC's character set; the extended keys are
// 0 and their scan code (the arrows are "ArrowUp" there); other keys give nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void press_key(const char* key) {
    const std::string_view name(key);
    if (name.size() == 1 && static_cast<unsigned char>(name[0]) < emupc::ascii_end) {
        emupc::push_window_key(static_cast<std::uint8_t>(name[0]));
        return;
    }
    for (const emupc::NamedCode& control : emupc::control_keys) {
        if (control.name != name) continue;
        emupc::push_window_key(control.code);
        return;
    }
    constexpr std::string_view arrow = "Arrow";
    const emupc::ExtendedKey* extended =
        emupc::find_extended_key(name.starts_with(arrow) ? name.substr(arrow.size()) : name);
    if (!extended) return;
    emupc::push_window_key(emupc::extended_key_lead);
    emupc::push_window_key(extended->scan_code);
}
