// Sequencer, ports 3C4h (index) and 3C5h (data).
//   02h Map Mask     bits 0-3: planes that CPU stores reach (chain-4 off)
//   04h Memory Mode  bit 3: chain-4 (address bits 0-1 pick the plane)
//                    bit 2: odd/even disable, bit 1: extended memory
#include "emupc/adapter.h"

namespace emupc {

// Only the low three index bits are decoded, as on the real sequencer.
static constexpr std::uint8_t index_bits = 0x07;

void write_3c4_sequencer_index(std::uint8_t value) { adapter.sequencer_index = value & index_bits; }

void write_3c5_sequencer_data(std::uint8_t value) {
    if (adapter.sequencer_index < seq::count) adapter.sequencer[adapter.sequencer_index] = value;
}

std::uint8_t read_3c4_sequencer_index() { return adapter.sequencer_index; }

std::uint8_t read_3c5_sequencer_data() {
    return adapter.sequencer_index < seq::count ? adapter.sequencer[adapter.sequencer_index] : 0xFF;
}

}  // namespace emupc
