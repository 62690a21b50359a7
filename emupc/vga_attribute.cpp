// Attribute controller, port 3C0h for index and data alike, 3C1h to read data.
// A flip-flop decides whether a write to 3C0h is an index or a value; every read
// of 3DAh sets it back to index.
//   index write  bits 0-4: register, bit 5: palette address source (1 = the
//                controller drives the screen; 0 = the screen shows the overscan
//                colour while the palette is reprogrammed)
//   10h Mode Control  bit 6: 8-bit colour (two dot clocks per pixel)
#include "emupc/adapter.h"

namespace emupc {

static constexpr std::uint8_t index_bits = 0x1F;
static constexpr std::uint8_t palette_address_source_bit = 0x20;

void write_3c0_attribute(std::uint8_t value) {
    if (!adapter.attribute_expects_data) {
        adapter.attribute_index = value & index_bits;
        adapter.palette_address_source = (value & palette_address_source_bit) != 0;
    } else if (adapter.attribute_index < attr::count) {
        adapter.attribute[adapter.attribute_index] = value;
    }
    adapter.attribute_expects_data = !adapter.attribute_expects_data;
}

std::uint8_t read_3c0_attribute_index() {
    return static_cast<std::uint8_t>(adapter.attribute_index |
                                     (adapter.palette_address_source ? palette_address_source_bit : 0));
}

std::uint8_t read_3c1_attribute_data() {
    return adapter.attribute_index < attr::count ? adapter.attribute[adapter.attribute_index] : 0xFF;
}

}  // namespace emupc
