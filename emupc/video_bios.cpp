// The video BIOS (INT 10h): get and set the mode. A mode set programs the
// adapter through its port handlers, as the BIOS does, without recording those
// writes: only the call itself is an access of the program.
#include <cstring>

#include "display/pc_services.h"
#include "emupc/access_trace.h"
#include "emupc/adapter.h"
#include "emupc/emupc_testing.h"
#include "emupc/machine.h"

namespace emupc {

namespace {

constexpr std::uint8_t text_mode = 0x03;
constexpr std::uint8_t graphics_mode_13h = 0x13;

// The register values the BIOS programs for the two modes, one row a register in
// index order, named as in the IBM VGA register set: mode 03h is 80 x 25 colour
// text, 720 x 400 at 70 Hz; mode 13h is 320 x 200 in 256 colours, chain-4, 400 lines
// double scanned at 70 Hz.
struct BiosValue {
    std::uint8_t text_03h;
    std::uint8_t graphics_13h;
};

// Colour I/O addresses, RAM enabled, 400-line sync polarity; 03h the 28 MHz dot
// clock for 9-dot characters, 13h the 25 MHz one.
constexpr BiosValue misc_output_value = {0x67, 0x63};

constexpr BiosValue sequencer_values[seq::count] = {
    {0x03, 0x03},  // 00h Reset: running
    {0x00, 0x01},  // 01h Clocking Mode: 9-dot, 8-dot characters
    {0x03, 0x0F},  // 02h Map Mask: planes 0-1 (characters, attributes), all four
    {0x00, 0x00},  // 03h Character Map Select
    {0x02, 0x0E},  // 04h Memory Mode: extended memory; 13h also odd/even off, chain-4
};

constexpr BiosValue crtc_values[crtc::count] = {
    {0x5F, 0x5F},  // 00h Horizontal Total: 100 character clocks a line
    {0x4F, 0x4F},  // 01h End Horizontal Display: 80 characters shown
    {0x50, 0x50},  // 02h Start Horizontal Blanking
    {0x82, 0x82},  // 03h End Horizontal Blanking
    {0x55, 0x54},  // 04h Start Horizontal Retrace
    {0x81, 0x80},  // 05h End Horizontal Retrace
    {0xBF, 0xBF},  // 06h Vertical Total: 449 lines with the overflow bits
    {0x1F, 0x1F},  // 07h Overflow
    {0x00, 0x00},  // 08h Preset Row Scan
    {0x4F, 0x41},  // 09h Maximum Scan Line: 16 lines a character row; 2 a pixel row
    {0x0D, 0x00},  // 0Ah Cursor Start
    {0x0E, 0x00},  // 0Bh Cursor End
    {0x00, 0x00},  // 0Ch Start Address High
    {0x00, 0x00},  // 0Dh Start Address Low
    {0x00, 0x00},  // 0Eh Cursor Location High
    {0x00, 0x00},  // 0Fh Cursor Location Low
    {0x9C, 0x9C},  // 10h Vertical Retrace Start: line 412 with the overflow bits
    {0x8E, 0x8E},  // 11h Vertical Retrace End: write protection of 00h-07h on
    {0x8F, 0x8F},  // 12h Vertical Display End: 400 lines with the overflow bits
    {0x28, 0x28},  // 13h Offset: 80 bytes a row
    {0x1F, 0x40},  // 14h Underline Location: 13h doubleword addressing
    {0x96, 0x96},  // 15h Start Vertical Blanking
    {0xB9, 0xB9},  // 16h End Vertical Blanking
    {0xA3, 0xA3},  // 17h Mode Control: word addressing, MA15 to MA0
    {0xFF, 0xFF},  // 18h Line Compare: no split
};

constexpr BiosValue graphics_values[gc::count] = {
    {0x00, 0x00},  // 00h Set/Reset
    {0x00, 0x00},  // 01h Enable Set/Reset
    {0x00, 0x00},  // 02h Color Compare
    {0x00, 0x00},  // 03h Data Rotate
    {0x00, 0x00},  // 04h Read Map Select
    {0x10, 0x40},  // 05h Graphics Mode: odd/even; 256-colour shift
    {0x0E, 0x05},  // 06h Miscellaneous: text at B8000h; graphics at A0000h
    {0x00, 0x0F},  // 07h Color Don't Care
    {0xFF, 0xFF},  // 08h Bit Mask
};

constexpr BiosValue attribute_values[attr::count] = {
    {0x00, 0x00}, {0x01, 0x01}, {0x02, 0x02}, {0x03, 0x03},  // 00h-0Fh Palette: 03h the EGA
    {0x04, 0x04}, {0x05, 0x05}, {0x14, 0x06}, {0x07, 0x07},  // colours (brown at 14h, the
    {0x38, 0x08}, {0x39, 0x09}, {0x3A, 0x0A}, {0x3B, 0x0B},  // bright ones at 38h-3Fh);
    {0x3C, 0x0C}, {0x3D, 0x0D}, {0x3E, 0x0E}, {0x3F, 0x0F},  // 13h the identity
    {0x0C, 0x41},  // 10h Mode Control: text with line graphics, blink; graphics, 8-bit colour
    {0x00, 0x00},  // 11h Overscan Color
    {0x0F, 0x0F},  // 12h Color Plane Enable
    {0x08, 0x00},  // 13h Horizontal Pixel Panning: 9-dot characters shift by 8
    {0x00, 0x00},  // 14h Color Select
};

// The BIOS's 256-colour palette, six bits a component: the 16 EGA colours, a
// 16-step grey ramp, then 9 groups of 24 hues (three intensities, each at three
// saturations), and 8 black entries.
constexpr std::array<std::uint8_t, 48> ega_colours = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x2A, 0x00, 0x00, 0x2A, 0x2A, 0x2A, 0x00, 0x00, 0x2A,
    0x00, 0x2A, 0x2A, 0x15, 0x00, 0x2A, 0x2A, 0x2A, 0x15, 0x15, 0x15, 0x15, 0x15, 0x3F, 0x15, 0x3F,
    0x15, 0x15, 0x3F, 0x3F, 0x3F, 0x15, 0x15, 0x3F, 0x15, 0x3F, 0x3F, 0x3F, 0x15, 0x3F, 0x3F, 0x3F,
};
constexpr std::array<std::uint8_t, 16> grey_ramp = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                                    0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
// The five component levels of each hue group, lowest first: intensity high,
// medium, low; within each, saturation high, medium, low.
constexpr std::uint8_t hue_levels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};

// Level indexes (red, green, blue) of hue step 0-23: blue, towards magenta, red,
// yellow, green, cyan and back towards blue, four steps between neighbours.
constexpr std::array<int, 3> hue_step(int step) {
    const int segment = step / 4;
    const int rise = step % 4;
    const int fall = 4 - rise;
    switch (segment) {
    case 0: return {rise, 0, 4};
    case 1: return {4, 0, fall};
    case 2: return {4, rise, 0};
    case 3: return {fall, 4, 0};
    case 4: return {0, 4, rise};
    default: return {0, fall, 4};
    }
}

constexpr std::array<std::uint8_t, 768> make_default_palette() {
    std::array<std::uint8_t, 768> palette{};
    std::size_t at = 0;
    for (std::uint8_t value : ega_colours) palette[at++] = value;
    for (std::uint8_t grey : grey_ramp) {
        palette[at++] = grey;
        palette[at++] = grey;
        palette[at++] = grey;
    }
    for (const auto& levels : hue_levels) {
        for (int step = 0; step < 24; ++step) {
            for (int level : hue_step(step)) palette[at++] = levels[level];
        }
    }
    return palette;  // entries 248-255 stay black
}

constexpr std::array<std::uint8_t, 768> default_palette = make_default_palette();
static_assert(default_palette[3 * 1 + 2] == 0x2A && default_palette[3 * 15] == 0x3F);
static_assert(default_palette[3 * 32 + 2] == 0x3F && default_palette[3 * 247] == 0x0B);

constinit std::uint8_t current_video_mode = text_mode;

bool is_graphics(std::uint8_t mode) { return mode == graphics_mode_13h; }

void write_indexed(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    write_port(index_port, index);
    write_port(static_cast<std::uint16_t>(index_port + 1), value);
}

void program_registers(bool graphics) {
    constexpr std::uint8_t synchronous_reset = 0x01;
    constexpr std::uint8_t running = 0x03;
    constexpr std::uint8_t crtc_unprotect = 0x7F;
    constexpr std::uint8_t video_enable = 0x20;
    const auto value = [graphics](const BiosValue& row) { return graphics ? row.graphics_13h : row.text_03h; };

    write_indexed(port::sequencer_index, seq::reset, synchronous_reset);
    write_port(port::misc_output_write, value(misc_output_value));
    for (std::uint8_t i = 1; i < seq::count; ++i) write_indexed(port::sequencer_index, i, value(sequencer_values[i]));
    write_indexed(port::sequencer_index, seq::reset, running);

    write_port(port::crtc_index, crtc::vertical_retrace_end);
    write_port(port::crtc_data, read_port(port::crtc_data) & crtc_unprotect);
    for (std::uint8_t i = 0; i < crtc::count; ++i) write_indexed(port::crtc_index, i, value(crtc_values[i]));

    for (std::uint8_t i = 0; i < gc::count; ++i) write_indexed(port::graphics_index, i, value(graphics_values[i]));

    read_port(port::input_status_1);  // flip-flop to index
    for (std::uint8_t i = 0; i < attr::count; ++i) {
        write_port(port::attribute_index_data, i);
        write_port(port::attribute_index_data, value(attribute_values[i]));
    }
    write_port(port::attribute_index_data, video_enable);
    read_port(port::input_status_1);  // leaves the flip-flop at index, ready for the program
}

void load_dac(const std::uint8_t* palette) {
    write_port(port::dac_write_index, 0);
    for (std::size_t i = 0; i < default_palette.size(); ++i) write_port(port::dac_data, palette[i]);
}

void clear_video_memory() {
    for (std::size_t block = 0; block < cleared_blocks; ++block) {
        if (!adapter.stored_blocks[block]) continue;
        for (auto& plane : adapter.planes) std::memset(plane.data() + block * cleared_block, 0, cleared_block);
        adapter.stored_blocks[block] = false;
    }
}

}  // namespace

const std::uint8_t* bios_default_palette() { return default_palette.data(); }

std::uint8_t current_mode() { return current_video_mode; }

bool in_graphics_mode() { return is_graphics(current_video_mode); }

void power_on_adapter() {
    program_registers(false);
    clear_video_memory();
    for (auto& entry : adapter.dac) entry.fill(0);
    write_port(port::dac_write_index, 0);
    read_port(port::input_status_1);
    retrace_clock_reset();
    current_video_mode = text_mode;
}

// The text screen is not shown (the programs' console texts go to standard
// output), so a text mode set leaves the DAC as it is and only clears memory.
static void set_mode(std::uint8_t mode) {
    const bool leaving_graphics = in_graphics_mode() && !is_graphics(mode);
    if (leaving_graphics) leave_graphics();
    current_video_mode = mode;
    if (is_graphics(mode)) {
        program_registers(true);
        load_dac(default_palette.data());
    } else {
        program_registers(false);  // unknown modes keep their number but show as text
    }
    clear_video_memory();
    if (is_graphics(mode)) enter_graphics();
}

}  // namespace emupc

std::uint8_t bios_get_video_mode() {
    const std::uint8_t mode = emupc::current_video_mode;
    if (emupc::access_observed) [[unlikely]]
        emupc::note_access(emupc::AccessKind::bios_get, 0, mode);
    return mode;
}

void bios_set_video_mode(std::uint8_t mode) {
    if (emupc::access_observed) [[unlikely]]
        emupc::note_access(emupc::AccessKind::bios_set, 0, mode);
    emupc::set_mode(mode);
}
