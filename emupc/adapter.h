// State of the emulated VGA adapter and the entry points its register groups share.
// Internal to the emulated PC: programs see only display/pc_services.h, tests
// emupc/emupc_testing.h.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace emupc {

// I/O ports of the adapter, colour addressing (misc output bit 0 set).
namespace port {
constexpr std::uint16_t attribute_index_data = 0x3C0;  // write: index, then data
constexpr std::uint16_t attribute_data_read = 0x3C1;
constexpr std::uint16_t misc_output_write = 0x3C2;
constexpr std::uint16_t sequencer_index = 0x3C4;
constexpr std::uint16_t sequencer_data = 0x3C5;
constexpr std::uint16_t dac_write_index = 0x3C8;
constexpr std::uint16_t dac_data = 0x3C9;
constexpr std::uint16_t misc_output_read = 0x3CC;
constexpr std::uint16_t graphics_index = 0x3CE;
constexpr std::uint16_t graphics_data = 0x3CF;
constexpr std::uint16_t crtc_index = 0x3D4;
constexpr std::uint16_t crtc_data = 0x3D5;
constexpr std::uint16_t input_status_1 = 0x3DA;
}  // namespace port

// Register indexes, named as in the IBM VGA register set.
namespace seq {
constexpr std::uint8_t reset = 0x00;
constexpr std::uint8_t clocking_mode = 0x01;
constexpr std::uint8_t map_mask = 0x02;
constexpr std::uint8_t character_map_select = 0x03;
constexpr std::uint8_t memory_mode = 0x04;
constexpr std::size_t count = 5;
}  // namespace seq

namespace gc {
constexpr std::uint8_t set_reset = 0x00;
constexpr std::uint8_t enable_set_reset = 0x01;
constexpr std::uint8_t color_compare = 0x02;
constexpr std::uint8_t data_rotate = 0x03;
constexpr std::uint8_t read_map_select = 0x04;
constexpr std::uint8_t graphics_mode = 0x05;
constexpr std::uint8_t miscellaneous = 0x06;
constexpr std::uint8_t color_dont_care = 0x07;
constexpr std::uint8_t bit_mask = 0x08;
constexpr std::size_t count = 9;
}  // namespace gc

namespace crtc {
constexpr std::uint8_t horizontal_total = 0x00;
constexpr std::uint8_t end_horizontal_display = 0x01;
constexpr std::uint8_t vertical_total = 0x06;
constexpr std::uint8_t overflow = 0x07;
constexpr std::uint8_t preset_row_scan = 0x08;
constexpr std::uint8_t maximum_scan_line = 0x09;
constexpr std::uint8_t start_address_high = 0x0C;
constexpr std::uint8_t start_address_low = 0x0D;
constexpr std::uint8_t vertical_retrace_start = 0x10;
constexpr std::uint8_t vertical_retrace_end = 0x11;
constexpr std::uint8_t vertical_display_end = 0x12;
constexpr std::uint8_t offset = 0x13;
constexpr std::uint8_t underline_location = 0x14;
constexpr std::uint8_t mode_control = 0x17;
constexpr std::uint8_t line_compare = 0x18;
constexpr std::uint8_t last_protected = 0x07;  // 00h-07h obey the write protect bit
constexpr std::size_t count = 25;
}  // namespace crtc

// CRTC 07h Overflow: bits 8 and 9 of the vertical counters whose low eight bits
// have registers of their own, and bit 8 of the line compare.
namespace overflow_bit {
constexpr std::uint8_t vertical_total_8 = 0x01;
constexpr std::uint8_t vertical_display_end_8 = 0x02;
constexpr std::uint8_t vertical_retrace_start_8 = 0x04;
constexpr std::uint8_t line_compare_8 = 0x10;
constexpr std::uint8_t vertical_total_9 = 0x20;
constexpr std::uint8_t vertical_display_end_9 = 0x40;
constexpr std::uint8_t vertical_retrace_start_9 = 0x80;
}  // namespace overflow_bit

// A vertical count of up to ten bits: the low eight from their register, bits 8
// and 9 from the overflow bits named (0: the count has no such bit there).
constexpr unsigned vertical_count(std::uint8_t low, std::uint8_t overflow_bits, std::uint8_t bit_8,
                                  std::uint8_t bit_9) {
    return low | ((overflow_bits & bit_8) ? 0x100u : 0u) | ((overflow_bits & bit_9) ? 0x200u : 0u);
}

namespace attr {
constexpr std::uint8_t palette_last = 0x0F;  // 00h-0Fh: the 16 palette registers
constexpr std::uint8_t mode_control = 0x10;
constexpr std::uint8_t overscan_color = 0x11;
constexpr std::uint8_t color_plane_enable = 0x12;
constexpr std::uint8_t horizontal_pixel_panning = 0x13;
constexpr std::uint8_t color_select = 0x14;
constexpr std::size_t count = 21;
}  // namespace attr

constexpr std::size_t plane_count = 4;
constexpr std::size_t bytes_per_plane = 65536;
constexpr std::uint32_t window_size = 65536;
// Video memory is cleared by blocks of this many plane offsets, only those stored to
// since the last clear: a fresh process pays for the first touch of every page.
constexpr std::size_t cleared_block = 4096;
constexpr std::size_t cleared_blocks = bytes_per_plane / cleared_block;

// Every member starts at zero, so that the adapter with its memory lies in the
// zero-filled storage a process is given rather than in the program file.
struct Adapter {
    // Video memory: four planes of 64 KiB, plane-major, each block on pages of its own.
    alignas(cleared_block) std::array<std::array<std::uint8_t, bytes_per_plane>, plane_count> planes{};
    // The blocks of plane offsets stored to, in any plane, since memory was last cleared.
    std::array<bool, cleared_blocks> stored_blocks{};

    std::uint8_t misc_output = 0;

    std::uint8_t sequencer_index = 0;
    std::array<std::uint8_t, seq::count> sequencer{};

    std::uint8_t graphics_index = 0;
    std::array<std::uint8_t, gc::count> graphics{};

    std::uint8_t crtc_index = 0;
    std::array<std::uint8_t, crtc::count> crtc{};

    // The attribute controller shares one port for index and data; a flip-flop
    // tells which the next write is (false: an index, its reset state).
    bool attribute_expects_data = false;
    std::uint8_t attribute_index = 0;  // bits 0-4 of the last index write
    bool palette_address_source = false;  // bit 5 of the last index write: video on
    std::array<std::uint8_t, attr::count> attribute{};

    std::uint8_t dac_write_index = 0;
    std::uint8_t dac_component = 0;  // 0 red, 1 green, 2 blue: the next 3C9h write
    std::array<std::array<std::uint8_t, 3>, 256> dac{};
};

extern constinit Adapter adapter;

// Register group handlers, named after their ports.
void write_3c0_attribute(std::uint8_t value);
std::uint8_t read_3c0_attribute_index();
std::uint8_t read_3c1_attribute_data();
void write_3c2_misc_output(std::uint8_t value);
std::uint8_t read_3cc_misc_output();
void write_3c4_sequencer_index(std::uint8_t value);
void write_3c5_sequencer_data(std::uint8_t value);
std::uint8_t read_3c4_sequencer_index();
std::uint8_t read_3c5_sequencer_data();
void write_3c8_dac_write_index(std::uint8_t value);
void write_3c9_dac_data(std::uint8_t value);
std::uint8_t read_3c8_dac_write_index();
void write_3ce_graphics_index(std::uint8_t value);
void write_3cf_graphics_data(std::uint8_t value);
std::uint8_t read_3ce_graphics_index();
std::uint8_t read_3cf_graphics_data();
void write_3d4_crtc_index(std::uint8_t value);
void write_3d5_crtc_data(std::uint8_t value);
std::uint8_t read_3d4_crtc_index();
std::uint8_t read_3d5_crtc_data();
std::uint8_t read_3da_input_status_1();

// Port dispatch without recording: the video BIOS programs modes through these.
void write_port(std::uint16_t port, std::uint8_t value);
std::uint8_t read_port(std::uint16_t port);

// Retrace clock. Headless it advances one step per read of 3DAh; with a window
// open it follows the wall clock at the refresh rate the registers give, and a
// program polling 3DAh sleeps until shortly before the retrace's next edge.
void retrace_clock_reset();
void retrace_follow_wall_clock(bool on);
double refresh_rate_hz();
// On the wall clock: when the vertical retrace next begins or ends.
std::chrono::steady_clock::time_point next_retrace_edge();

}  // namespace emupc
