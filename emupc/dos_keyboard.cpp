// The DOS keyboard (INT 21h functions 0Bh and 08h) over the BIOS keystroke queue,
// fed by the first source that is there: a VGA_KEYS script, the window (with the
// terminal beside it), or the terminal. Standard input that is not a terminal is never
// read: it belongs to the script that started the program (a `while read` loop's
// list), and no keystroke can come from it.
//
// How a program's waiting is met, without changing what any call returns:
// - In a window, a key_pending that finds nothing queued while the picture has not
//   changed since the last refresh (the program polls with nothing new to show)
//   sleeps, after it has answered, until the retrace's next edge or a keystroke.
//   read_key's wait shows the last picture and blocks until a keystroke. A program
//   that draws between its polls, as the builder does, runs at full speed.
// - Headless, nothing sleeps. When no keystroke can come any more (no script item
//   left, no window, no terminal) and the program goes on polling while
//   its picture stays the same for a few seconds, the run ends: the screenshot,
//   one line on stderr naming VGA_KEYS, and Ctrl-Break's SIGINT.
// - Headless with the terminal as the keyboard and stderr a terminal, a program
//   that waits for a key (read_key's wait, or a second of polling with a picture
//   that stays the same) is told once on stderr that its screen is not shown.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "display/pc_services.h"
#include "emupc/access_trace.h"
#include "emupc/adapter.h"
#include "emupc/emupc_testing.h"
#include "emupc/extended_keys.h"
#include "emupc/machine.h"
#include "emupc/run_end.h"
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
    std::int64_t call;  // enters the queue just before this call of key_pending / read_key
    std::uint8_t code;
};
constinit std::vector<ScriptKey> script{};
constinit std::size_t script_next = 0;
constinit long calls = 0;
constinit KeySource source = KeySource::ended;
// Why no keystroke can come once the source has ended, for the line that says so.
constinit const char* ended_because = "standard input is not a terminal";
// While the window is open its key presses come before the terminal's, which count
// alongside (a script still comes first, and alone).
constinit bool window_keys = false;
// An unattended run reads no keystroke from any source, the window's included.
constinit bool unattended = false;

KeySource active_source() {
    if (unattended) return KeySource::ended;
    return window_keys && source != KeySource::script ? KeySource::window : source;
}

bool keystroke_can_come() {
    if (unattended) return false;
    if (window_keys) return true;
    if (source == KeySource::script) return script_next < script.size();
    return source != KeySource::ended;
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
    if (unattended) return;
    while (script_next < script.size() && script[script_next].call <= calls) queue_push(script[script_next++].code);
}

void read_terminal(bool wait) {
    std::array<std::uint8_t, queue_slots> bytes{};
    std::size_t count = 0;
    const InputResult result = terminal_read(bytes.data(), queue_room(), wait, &count);
    for (std::size_t i = 0; i < count; ++i) queue_push(bytes[i]);
    if (result == InputResult::ended) {
        source = KeySource::ended;  // no further system calls
        ended_because = "the terminal has closed";
    }
}

// Looks for keystrokes without waiting, just before a keyboard call answers.
void poll_sources() {
    switch (active_source()) {
    case KeySource::window:
        drain_window_keys();
        if (source == KeySource::terminal && queue_length() == 0) read_terminal(false);
        break;
    case KeySource::terminal:
        if (queue_length() == 0) read_terminal(false);
        break;
    case KeySource::script:
    case KeySource::ended: break;
    }
}

// Sleeps until a key press in the window or on the terminal, or the deadline.
void wait_for_input(const std::chrono::steady_clock::time_point* deadline) {
    window_wait_for_key(deadline, window_keys && source == KeySource::terminal ? terminal_wait_descriptor() : -1);
}

// The program polls with nothing new to do, or waits: once, that its screen is
// not shown, when its keys come from the terminal and stderr is one too.
constinit bool told_about_no_window = false;

void tell_waiting_without_window() {
    if (told_about_no_window || window_keys || active_source() != KeySource::terminal || terminal_wait_descriptor() < 0 ||
        !isatty(STDERR_FILENO))
        return;
    told_about_no_window = true;
    std::fprintf(stderr, "%s: waiting for a key (the screen is not shown: no window).\n",
                 program_invocation_short_name);
}

// A headless program that goes on polling: how long its picture has stayed the
// same, sampled now and then (a sample renders the screen).
constexpr auto picture_sample_interval = std::chrono::milliseconds(500);
constexpr auto wait_before_telling = std::chrono::seconds(1);
constexpr auto wait_before_ending = std::chrono::seconds(5);
constinit bool watching_polls = false;
constinit std::chrono::steady_clock::time_point picture_still_since{};
constinit std::chrono::steady_clock::time_point next_picture_sample{};

std::chrono::steady_clock::duration picture_still_for() {
    const auto now = std::chrono::steady_clock::now();
    if (!watching_polls) {
        // No sample yet: a build that polls as it goes ends before the first.
        watching_polls = true;
        picture_still_since = now;
        next_picture_sample = now + picture_sample_interval;
    } else if (now >= next_picture_sample) {
        next_picture_sample = now + picture_sample_interval;
        if (sample_picture_changed()) picture_still_since = now;
    }
    return now - picture_still_since;
}

[[noreturn]] void end_run_without_keystrokes() {
    std::fprintf(stderr,
                 "%s: no keystroke can come (%s) and the program waits for one: ended as by Ctrl-Break "
                 "after %d s; VGA_KEYS=N gives one before the N-th keyboard call.\n",
                 program_invocation_short_name,
                 source == KeySource::script && !unattended ? "no VGA_KEYS item is left" : ended_because,
                 static_cast<int>(std::chrono::seconds(wait_before_ending).count()));
    end_as_ctrl_break();
}

// A keyboard call found nothing queued and has its answer.
void after_empty_poll() {
    if (window_keys) {
        if (!screen_still()) return;
        const auto edge = next_retrace_edge();
        wait_for_input(&edge);
        return;
    }
    if (!keystroke_can_come()) {
        if (picture_still_for() >= wait_before_ending) end_run_without_keystrokes();
    } else if (source == KeySource::terminal && !told_about_no_window) {
        if (picture_still_for() >= wait_before_telling) tell_waiting_without_window();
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
        screen_refresh_now();  // the last picture on screen for as long as the program waits
        while (queue_length() == 0) {
            wait_for_input(nullptr);
            poll_sources();
        }
        break;
    case KeySource::terminal:
        tell_waiting_without_window();
        read_terminal(true);
        break;
    case KeySource::ended: break;
    }
}

bool parse_key_script(const std::string& text, std::vector<ScriptKey>* keys, std::string* why) {
    constexpr std::int64_t largest_call = std::int64_t{1} << 40;
    std::size_t at = 0;
    for (;;) {
        const std::size_t item_start = at;
        const auto refuse = [&](std::size_t error_at) {
            const std::size_t end = text.find(',', error_at);
            const std::string item = text.substr(item_start, end == std::string::npos ? end : end - item_start);
            if (why) *why = item.empty() ? "empty item in '" + text + "'" : "'" + item + "' is not N, N:C or N:KEY";
            return false;
        };
        std::int64_t call = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            call = call * 10 + (text[at++] - '0');
            if (call > largest_call) return refuse(at);
        }
        if (at == item_start) return refuse(at);
        std::uint8_t code = enter_key;
        if (at < text.size() && text[at] == ':') {
            if (++at == text.size()) return refuse(at);
            // One character is that character (',' among them); more name a key that
            // gives none.
            const std::size_t name_end = std::min(text.find(',', at + 1), text.size());
            if (name_end - at > 1) {
                const ExtendedKey* key = find_extended_key(std::string_view(text).substr(at, name_end - at));
                if (!key) return refuse(at);
                keys->push_back({call, extended_key_lead});
                code = key->scan_code;
                at = name_end;
            } else {
                code = static_cast<std::uint8_t>(text[at++]);
            }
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
    unattended = false;
    ended_because = "standard input is not a terminal";
    watching_polls = false;
    told_about_no_window = false;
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

void keyboard_unattended() {
    unattended = true;
    ended_because = "the run is unattended";
    queue_head = queue_tail = 0;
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
    if (pending) emupc::watching_polls = false;
    else emupc::after_empty_poll();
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
    const bool keystroke = emupc::queue_length() != 0;
    const int code = keystroke ? emupc::queue_pop() : 0;
    if (emupc::access_observed) [[unlikely]]
        emupc::note_access(emupc::AccessKind::key_read, 0, static_cast<std::uint16_t>(code));
    if (keystroke) emupc::watching_polls = false;
    else emupc::after_empty_poll();
    return code;
}
