// What the emulated PC shows to tests: a logic analyser's record of every access the
// program makes, and a frame grabber's view of video memory, registers, DAC, mode,
// keyboard queue and the picture on screen (emupc/access.h and emupc/picture.h give
// the types). Tests, benchmarks and the tools that make the examples include it; the
// programs never do, and the emulated PC's own files only where they define what it
// declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emupc/access.h"
#include "emupc/picture.h"

namespace emupc {

// Back to power-on: text mode 03h, video memory and registers as the BIOS leaves
// them for mode 03h, the DAC zeroed, the keyboard queue empty with no script and no
// further source (as if standard input had ended), headless, the retrace clock at
// its start, recording off and empty. Every test starts with this.
void reset();

// Recording of accesses; off unless a test turns it on.
void start_recording();
void stop_recording();
const std::vector<Access>& recorded_accesses();
void clear_recording();

// The trace line of one access, exactly as VGA_TRACE writes it ("out 3C4 02").
std::string trace_line(const Access& access);

// Video memory: four planes of 64 KiB.
constexpr std::size_t plane_size = 65536;
std::uint8_t plane_byte(int plane, std::uint32_t offset);

// Register files as the adapter holds them.
std::uint8_t sequencer_register(std::uint8_t index);
std::uint8_t graphics_register(std::uint8_t index);
std::uint8_t crtc_register(std::uint8_t index);
std::uint8_t attribute_register(std::uint8_t index);
std::uint8_t misc_output();
// True when the next write to 3C0h is an index (the flip-flop's reset state).
bool attribute_expects_index();

// DAC: entry 0-255, component 0-2 (red, green, blue), six bits each.
std::uint8_t dac_value(int entry, int component);
std::uint8_t dac_write_index();

// The video BIOS's default 256-colour palette that a mode 13h set loads:
// 768 bytes, red, green, blue of entry 0 first, six bits each.
const std::uint8_t* bios_default_palette();

std::uint8_t current_mode();
bool in_graphics_mode();

// Keyboard queue.
void queue_key(std::uint8_t code);
std::size_t queued_keys();
// Installs a keystroke script in the VGA_KEYS form; false (and nothing installed)
// when it is malformed, with the reason in *why.
bool set_key_script(const std::string& script, std::string* why);
// Calls of key_pending and read_key so far.
long keyboard_calls();

}  // namespace emupc
