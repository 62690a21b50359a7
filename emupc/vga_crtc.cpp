// CRT controller, ports 3D4h (index) and 3D5h (data, readable too).
//   11h Vertical Retrace End  bit 7: protect 00h-07h against writes
//   07h Overflow              bit 4: line compare bit 8, writable even while
//                             00h-07h are protected
#include "emupc/adapter.h"

namespace emupc {

static constexpr std::uint8_t index_bits = 0x1F;
static constexpr std::uint8_t write_protect_bit = 0x80;      // in 11h

void write_3d4_crtc_index(std::uint8_t value) { adapter.crtc_index = value & index_bits; }

void write_3d5_crtc_data(std::uint8_t value) {
    const std::uint8_t index = adapter.crtc_index;
    if (index >= crtc::count) return;
    const bool is_protected = (adapter.crtc[crtc::vertical_retrace_end] & write_protect_bit) != 0;
    if (is_protected && index <= crtc::last_protected) {
        if (index == crtc::overflow) {
            std::uint8_t& overflow = adapter.crtc[crtc::overflow];
            overflow = static_cast<std::uint8_t>((overflow & ~overflow_bit::line_compare_8) |
                                                 (value & overflow_bit::line_compare_8));
        }
        return;
    }
    adapter.crtc[index] = value;
}

std::uint8_t read_3d4_crtc_index() { return adapter.crtc_index; }

std::uint8_t read_3d5_crtc_data() {
    return adapter.crtc_index < crtc::count ? adapter.crtc[adapter.crtc_index] : 0xFF;
}

}  // namespace emupc
