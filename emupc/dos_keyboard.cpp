// The DOS keyboard (INT 21h functions 0Bh and 08h) over the BIOS keystroke queue,
// fed by the first source that is there: a VGA_KEYS script, the window, the
// terminal, or the bytes of standard input.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "display/pc_services.h"
#include "emupc/access_trace.h"
#include "emupc/machine.h"
#include "emupc/screen_window.h"

namespace emupc {

namespace {

constexpr std::uint8_t enter_key = 13;

// The BIOS buffer has 16 slots and keeps one free: 15 keystrokes wait at most;
// a keystroke that finds it full is lost, as on the real machine.
constexpr std::size_t queue_slots = 16;
constinit std::array<std::uint8_t, queue_slots> queue{};
constinit std::size_t queue_head = 0;  // next to read
constinit std::size_t queue_tail = 0;  // next free

std::size_t queue_length() { return (queue_tail + queue_slots - queue_head) % queue_slots; }
std::size_t queue_room() { return queue_slots - 1 - queue_length(); }

void queue_push(std::uint8_t code) {
    if (queue_room() == 0) return;
    queue[queue_tail] = code;
    queue_tail = (queue_tail + 1) % queue_slots;
}

std::uint8_t queue_pop() {
    const std::uint8_t code = queue[queue_head];
    queue_head = (queue_head + 1) % queue_slots;
    return code;
}

struct ScriptKey {
    long call;  // enters the queue just before this call of key_pending / read_key
    std::uint8_t code;
};
constinit std::vector<ScriptKey> script{};
constinit std::size_t script_next = 0;
constinit long calls = 0;
constinit KeySource source = KeySource::ended;
// While the window is open its key presses come before the terminal and
// standard input (a script still comes first).
constinit bool window_keys = false;

KeySource active_source() {
    return window_keys && source != KeySource::script ? KeySource::window : source;
}

// Keystrokes from the window's thread: a single-producer ring that the program's
// thread drains at each keyboard call.
constexpr std::uint32_t window_ring_size = 64;
constinit std::array<std::uint8_t, window_ring_size> window_ring{};
constinit std::atomic<std::uint32_t> window_written{0};
constinit std::atomic<std::uint32_t> window_read{0};

void drain_window_keys() {
    std::uint32_t read = window_read.load(std::memory_order_relaxed);
    const std::uint32_t written = window_written.load(std::memory_order_acquire);
    while (read != written) queue_push(window_ring[read++ % window_ring_size]);
    window_read.store(read, std::memory_order_release);
}

void deliver_due_script_keys() {
    while (script_next < script.size() && script[script_next].call <= calls) queue_push(script[script_next++].code);
}

void read_standard_input(bool wait) {
    std::array<std::uint8_t, queue_slots> bytes{};
    std::size_t count = 0;
    const InputResult result = standard_input_read(bytes.data(), queue_room(), wait, &count);
    for (std::size_t i = 0; i < count; ++i) queue_push(bytes[i]);
    if (result == InputResult::ended) source = KeySource::ended;  // no further system calls
}

// Looks for keystrokes without waiting, just before a keyboard call answers.
void poll_sources() {
    switch (active_source()) {
    case KeySource::window: drain_window_keys(); break;
    case KeySource::terminal:
    case KeySource::standard_input:
        if (queue_length() == 0) read_standard_input(false);
        break;
    case KeySource::script:
    case KeySource::ended: break;
    }
}

// read_key found the queue empty: waits for the source to give a keystroke.
void wait_for_keystroke() {
    switch (active_source()) {
    case KeySource::script:
        // The user pressed the next key while the program waited for it.
        if (script_next < script.size()) queue_push(script[script_next++].code);
        else source = KeySource::ended;
        break;
    case KeySource::window:
        while (queue_length() == 0) {
            screen_refresh();  // the picture stays live while the program waits
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            drain_window_keys();
        }
        break;
    case KeySource::terminal:
    case KeySource::standard_input: read_standard_input(true); break;
    case KeySource::ended: break;
    }
}

bool parse_key_script(const std::string& text, std::vector<ScriptKey>* keys, std::string* why) {
    constexpr long largest_call = 1L << 40;
    std::size_t at = 0;
    for (;;) {
        const std::size_t item_start = at;
        const auto refuse = [&](std::size_t error_at) {
            const std::size_t end = text.find(',', error_at);
            const std::string item = text.substr(item_start, end == std::string::npos ? end : end - item_start);
            if (why) *why = item.empty() ? "empty item in '" + text + "'" : "'" + item + "' is not N or N:C";
            return false;
        };
        long call = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            call = call * 10 + (text[at++] - '0');
            if (call > largest_call) return refuse(at);
        }
        if (at == item_start) return refuse(at);
        std::uint8_t code = enter_key;
        if (at < text.size() && text[at] == ':') {
            if (++at == text.size()) return refuse(at);
            code = static_cast<std::uint8_t>(text[at++]);
        }
        keys->push_back({call, code});
        if (at == text.size()) break;
        if (text[at++] != ',') return refuse(at - 1);
    }
    std::stable_sort(keys->begin(), keys->end(),
                     [](const ScriptKey& a, const ScriptKey& b) { return a.call < b.call; });
    return true;
}

}  // namespace

void keyboard_power_on(KeySource new_source) {
    queue_head = queue_tail = 0;
    script.clear();
    script_next = 0;
    calls = 0;
    window_read.store(window_written.load());
    source = new_source;
}

bool install_key_script(const std::string& text, std::string* why) {
    std::vector<ScriptKey> keys;
    if (!parse_key_script(text, &keys, why)) return false;
    keyboard_power_on(KeySource::script);
    script = std::move(keys);
    deliver_due_script_keys();  // the 0 items: waiting when the program starts
    return true;
}

void keyboard_window_open(bool open) {
    window_keys = open;
    window_read.store(window_written.load());  // presses from an earlier window are gone
}

bool set_key_script(const std::string& text, std::string* why) { return install_key_script(text, why); }

void push_window_key(std::uint8_t code) {
    const std::uint32_t written = window_written.load(std::memory_order_relaxed);
    if (written - window_read.load(std::memory_order_acquire) == window_ring_size) return;  // full: lost
    window_ring[written % window_ring_size] = code;
    window_written.store(written + 1, std::memory_order_release);
}

void queue_key(std::uint8_t code) { queue_push(code); }

std::size_t queued_keys() { return queue_length(); }

long keyboard_calls() { return calls; }

}  // namespace emupc

int key_pending() {
    emupc::screen_refresh();
    ++emupc::calls;
    emupc::deliver_due_script_keys();
    emupc::poll_sources();
    const int pending = emupc::queue_length() != 0 ? -1 : 0;
    if (emupc::access_observed) [[unlikely]]
        emupc::note_access(emupc::AccessKind::key_check, 0, pending ? 0xFF : 0x00);
    return pending;
}

int read_key() {
    emupc::screen_refresh();
    ++emupc::calls;
    emupc::deliver_due_script_keys();
    emupc::poll_sources();
    if (emupc::queue_length() == 0) emupc::wait_for_keystroke();
    // With no keystroke to come (ended input), DOS would wait for ever; the
    // emulated PC answers 0 at once instead.
    const int code = emupc::queue_length() != 0 ? emupc::queue_pop() : 0;
    if (emupc::access_observed) [[unlikely]]
        emupc::note_access(emupc::AccessKind::key_read, 0, static_cast<std::uint16_t>(code));
    return code;
}
