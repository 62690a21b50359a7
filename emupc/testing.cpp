// The frame grabber's view of the adapter for tests.
#include "emupc/adapter.h"
#include "emupc/emupc_testing.h"

namespace emupc {

// Both arguments wrap instead of failing: plane 5 reads plane 1, and an offset of bytes_per_plane
// reads offset 0.
std::uint8_t plane_byte(int plane, std::uint32_t offset) {
    return adapter.planes[static_cast<std::size_t>(plane) & 3][offset % bytes_per_plane];
}

// Takes the index as an argument, so the index a program selected through the port stays as it
// was.
std::uint8_t sequencer_register(std::uint8_t index) { return index < seq::count ? adapter.sequencer[index] : 0xFF; }
std::uint8_t graphics_register(std::uint8_t index) { return index < gc::count ? adapter.graphics[index] : 0xFF; }
std::uint8_t crtc_register(std::uint8_t index) { return index < crtc::count ? adapter.crtc[index] : 0xFF; }
std::uint8_t attribute_register(std::uint8_t index) { return index < attr::count ? adapter.attribute[index] : 0xFF; }
std::uint8_t misc_output() { return adapter.misc_output; }
// Unlike a read of 3DAh, asking here leaves the flip-flop unchanged.
bool attribute_expects_index() { return !adapter.attribute_expects_data; }

// Gives the stored six-bit value, 0 to 63, not the 8-bit one render_screen makes.
std::uint8_t dac_value(int entry, int component) {
    return adapter.dac[static_cast<std::size_t>(entry) & 0xFF][static_cast<std::size_t>(component) % 3];
}
std::uint8_t dac_write_index() { return adapter.dac_write_index; }

}  // namespace emupc
