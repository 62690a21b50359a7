// Miscellaneous output (written at 3C2h, read back at 3CCh) and input status 1
// (3DAh) with the retrace clock behind it.
//   misc output  bits 2-3: dot clock (0: 25.175 MHz, 1: 28.322 MHz)
//                bit 0: colour I/O addresses (3Dxh); only those are decoded here
//   3DAh         bit 3: vertical retrace in progress
//                bit 0: display disabled (horizontal or vertical blanking)
//                reading it also resets the attribute controller's flip-flop
#include <chrono>
#include <cmath>

#include "emupc/adapter.h"
#include "emupc/machine.h"

namespace emupc {

static constexpr std::uint8_t vertical_retrace_bit = 0x08;
static constexpr std::uint8_t display_disabled_bit = 0x01;

// Headless: one frame lasts this many reads of 3DAh, the last few of them in
// vertical retrace; display-disabled follows horizontal blanking on every other
// read. Deterministic, and a polling loop spins only a few times.
static constexpr unsigned reads_per_frame = 32;
static constexpr unsigned retrace_reads = 4;

static constinit unsigned headless_tick = 0;
static constinit bool wall_clock = false;
static constinit std::chrono::steady_clock::time_point wall_clock_start{};

void write_3c2_misc_output(std::uint8_t value) { adapter.misc_output = value; }

std::uint8_t read_3cc_misc_output() { return adapter.misc_output; }

void retrace_clock_reset() {
    headless_tick = 0;
    wall_clock_start = std::chrono::steady_clock::now();
}

void retrace_follow_wall_clock(bool on) {
    wall_clock = on;
    retrace_clock_reset();
}

static unsigned vertical_total_lines() {
    const std::uint8_t overflow = adapter.crtc[crtc::overflow];
    // 06h bits 0-7, overflow bit 0 = bit 8, bit 5 = bit 9; the register holds
    // the line count less two.
    return (adapter.crtc[crtc::vertical_total] | ((overflow & 0x01) << 8) | ((overflow & 0x20) << 4)) + 2u;
}

double refresh_rate_hz() {
    constexpr double fallback_hz = 70.0;
    const unsigned clock_select = (adapter.misc_output >> 2) & 0x03;
    const double dot_clock = clock_select == 1 ? 28.322e6 : 25.175e6;
    const std::uint8_t clocking = adapter.sequencer[seq::clocking_mode];
    const unsigned dots_per_char = (clocking & 0x01) ? 8 : 9;  // bit 0: 8-dot characters
    const double clock_divide = (clocking & 0x08) ? 2.0 : 1.0;  // bit 3: half dot clock
    const unsigned chars_per_line = adapter.crtc[crtc::horizontal_total] + 5u;
    const double rate = dot_clock / clock_divide / (chars_per_line * dots_per_char) / vertical_total_lines();
    return rate > 1.0 && rate < 1000.0 ? rate : fallback_hz;
}

static std::uint8_t wall_clock_status() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_clock_start).count();
    const double frames = seconds * refresh_rate_hz();
    const double frame_phase = frames - std::floor(frames);
    const unsigned total_lines = vertical_total_lines();
    const double line = frame_phase * total_lines;
    // Vertical retrace start: 10h with bit 8 in overflow bit 2, bit 9 in bit 7.
    const std::uint8_t overflow = adapter.crtc[crtc::overflow];
    const unsigned retrace_start = adapter.crtc[crtc::vertical_retrace_start] | ((overflow & 0x04) << 6) |
                                   ((overflow & 0x80) << 2);
    // The retrace ends when the low four line bits match 11h bits 0-3.
    unsigned retrace_lines = (adapter.crtc[crtc::vertical_retrace_end] - retrace_start) & 0x0F;
    if (retrace_lines == 0) retrace_lines = 16;
    const bool in_retrace = line >= retrace_start && line < retrace_start + retrace_lines;
    const double displayed_part =
        (adapter.crtc[crtc::end_horizontal_display] + 1.0) / (adapter.crtc[crtc::horizontal_total] + 5.0);
    const bool in_blanking = in_retrace || (line - std::floor(line)) >= displayed_part;
    return static_cast<std::uint8_t>((in_retrace ? vertical_retrace_bit : 0) |
                                     (in_blanking ? display_disabled_bit : 0));
}

static std::uint8_t headless_status() {
    const unsigned tick = headless_tick;
    headless_tick = (tick + 1) % reads_per_frame;
    const bool in_retrace = tick >= reads_per_frame - retrace_reads;
    const bool in_blanking = in_retrace || (tick & 1) != 0;
    return static_cast<std::uint8_t>((in_retrace ? vertical_retrace_bit : 0) |
                                     (in_blanking ? display_disabled_bit : 0));
}

std::uint8_t read_3da_input_status_1() {
    adapter.attribute_expects_index = true;  // side effect of every read: flip-flop to index
    if (!wall_clock) return headless_status();
    screen_refresh();  // the wall clock runs only while a window is open
    return wall_clock_status();
}

}  // namespace emupc
