// Graphics controller, ports 3CEh (index) and 3CFh (data).
//   05h Graphics Mode  bit 6: 256-colour shift mode (one byte per pixel from each
//                      plane in turn), bit 4: odd/even, bits 0-1: write mode
//   06h Miscellaneous  bits 2-3: memory map, bit 0: graphics mode
// CPU stores use write mode 0 with these registers' defaults (no set/reset, no
// rotate, no logical operation, bit mask FFh): the byte is stored as it is.
#include "emupc/adapter.h"

namespace emupc {

static constexpr std::uint8_t index_bits = 0x0F;

void write_3ce_graphics_index(std::uint8_t value) { adapter.graphics_index = value & index_bits; }

void write_3cf_graphics_data(std::uint8_t value) {
    if (adapter.graphics_index < gc::count) adapter.graphics[adapter.graphics_index] = value;
}

std::uint8_t read_3ce_graphics_index() { return adapter.graphics_index; }

std::uint8_t read_3cf_graphics_data() {
    return adapter.graphics_index < gc::count ? adapter.graphics[adapter.graphics_index] : 0xFF;
}

}  // namespace emupc
