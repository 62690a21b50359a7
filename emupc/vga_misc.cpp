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
#include "emupc/screen_window.h"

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
static constinit std::uint8_t last_wall_clock_status = 0;

void write_3c2_misc_output(std::uint8_t value) { adapter.misc_output = value; }

std::uint8_t read_3cc_misc_output() { return adapter.misc_output; }

void retrace_clock_reset() {
    headless_tick = 0;
    last_wall_clock_status = 0;
    wall_clock_start = std::chrono::steady_clock::now();
}

void retrace_follow_wall_clock(bool on) {
    wall_clock = on;
    retrace_clock_reset();
}

static unsigned vertical_total_lines() {
    const std::uint8_t overflow = adapter.crtc[crtc::overflow];
    // The register holds the line count less two.
    return vertical_count(adapter.crtc[crtc::vertical_total], overflow, overflow_bit::vertical_total_8,
                          overflow_bit::vertical_total_9) +
           2u;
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

// Where the beam is on the wall clock: the scan line, with its fraction, and the
// vertical retrace's lines.
struct BeamPosition {
    double line;
    unsigned total_lines;
    unsigned retrace_start;
    unsigned retrace_lines;
};

static BeamPosition beam_position(std::chrono::steady_clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - wall_clock_start).count();
    const double frames = seconds * refresh_rate_hz();
    BeamPosition beam{};
    beam.total_lines = vertical_total_lines();
    beam.line = (frames - std::floor(frames)) * beam.total_lines;
    beam.retrace_start = vertical_count(adapter.crtc[crtc::vertical_retrace_start], adapter.crtc[crtc::overflow],
                                        overflow_bit::vertical_retrace_start_8, overflow_bit::vertical_retrace_start_9);
    // The retrace ends when the low four line bits match 11h bits 0-3.
    beam.retrace_lines = (adapter.crtc[crtc::vertical_retrace_end] - beam.retrace_start) & 0x0F;
    if (beam.retrace_lines == 0) beam.retrace_lines = 16;
    return beam;
}

static bool in_vertical_retrace(const BeamPosition& beam) {
    return beam.line >= beam.retrace_start && beam.line < beam.retrace_start + beam.retrace_lines;
}

static std::uint8_t wall_clock_status(std::chrono::steady_clock::time_point now) {
    const BeamPosition beam = beam_position(now);
    const bool in_retrace = in_vertical_retrace(beam);
    const double displayed_part =
        (adapter.crtc[crtc::end_horizontal_display] + 1.0) / (adapter.crtc[crtc::horizontal_total] + 5.0);
    const bool in_blanking = in_retrace || (beam.line - std::floor(beam.line)) >= displayed_part;
    return static_cast<std::uint8_t>((in_retrace ? vertical_retrace_bit : 0) |
                                     (in_blanking ? display_disabled_bit : 0));
}

std::chrono::steady_clock::time_point next_retrace_edge() {
    const auto now = std::chrono::steady_clock::now();
    const BeamPosition beam = beam_position(now);
    const double retrace_end = beam.retrace_start + beam.retrace_lines;
    double edge = beam.line < beam.retrace_start ? beam.retrace_start
                  : beam.line < retrace_end      ? retrace_end
                                                 : beam.retrace_start + beam.total_lines;
    // Registers whose retrace lies beyond the frame have no edge: a frame's time.
    if (beam.retrace_start >= beam.total_lines) edge = beam.line + beam.total_lines;
    const double seconds = (edge - beam.line) / beam.total_lines / refresh_rate_hz();
    return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// A program that reads 3DAh again and finds the retrace as it was polls for an
// edge that has not come: the window gets its frame and the program sleeps until
// just before the edge, then sees what it would have seen. The last stretch is
// spun, without drawing, so that a retrace of a few lines is not slept through.
static void idle_until_near_edge() {
    constexpr auto spun_before_edge = std::chrono::microseconds(500);
    const auto wake = next_retrace_edge() - spun_before_edge;
    if (wake <= std::chrono::steady_clock::now()) return;
    screen_refresh();
    window_sleep_until(wake);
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
    adapter.attribute_expects_data = false;  // side effect of every read: flip-flop to index
    if (!wall_clock) return headless_status();
    // The wall clock runs only while a window is open.
    std::uint8_t status = wall_clock_status(std::chrono::steady_clock::now());
    if (((status ^ last_wall_clock_status) & vertical_retrace_bit) == 0) {
        idle_until_near_edge();
        status = wall_clock_status(std::chrono::steady_clock::now());
    }
    last_wall_clock_status = status;
    return status;
}

}  // namespace emupc
