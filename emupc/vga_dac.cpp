// DAC, ports 3C8h (write index) and 3C9h (data). Each entry takes three writes,
// red, green, blue; after the third the index moves on to the next entry by
// itself (255 wraps to 0). The DAC keeps the low six bits of each value.
#include "emupc/adapter.h"

namespace emupc {

static constexpr std::uint8_t six_bits = 0x3F;

void write_3c8_dac_write_index(std::uint8_t value) {
    adapter.dac_write_index = value;
    adapter.dac_component = 0;
}

void write_3c9_dac_data(std::uint8_t value) {
    adapter.dac[adapter.dac_write_index][adapter.dac_component] = value & six_bits;
    if (++adapter.dac_component == 3) {
        adapter.dac_component = 0;
        ++adapter.dac_write_index;
    }
}

std::uint8_t read_3c8_dac_write_index() { return adapter.dac_write_index; }

}  // namespace emupc
