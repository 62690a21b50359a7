// Port I/O of the program, dispatched to the register groups.
#include "display/pc_services.h"
#include "emupc/access_trace.h"
#include "emupc/adapter.h"

namespace emupc {

// Takes the program's byte and word port accesses, picks the register function by port number and,
// while accesses are observed, notes each one as the program made it. The noting is done in the
// port_ functions, so a direct call of write_port or read_port leaves no entry. The adapter is
// constant-initialized, hence usable even by start-up code that runs before main.
constinit Adapter adapter{};

void write_port(std::uint16_t number, std::uint8_t value) {
    switch (number) {
    case port::attribute_index_data: write_3c0_attribute(value); break;
    case port::misc_output_write: write_3c2_misc_output(value); break;
    case port::sequencer_index: write_3c4_sequencer_index(value); break;
    case port::sequencer_data: write_3c5_sequencer_data(value); break;
    case port::dac_write_index: write_3c8_dac_write_index(value); break;
    case port::dac_data: write_3c9_dac_data(value); break;
    case port::graphics_index: write_3ce_graphics_index(value); break;
    case port::graphics_data: write_3cf_graphics_data(value); break;
    case port::crtc_index: write_3d4_crtc_index(value); break;
    case port::crtc_data: write_3d5_crtc_data(value); break;
    default: break;  // nothing else is decoded: the write is lost
    }
}

// Not the mirror of write_port: miscellaneous output has a separate port for reading, attribute
// data is read one port above its index, and dac_data has no case here, so reading it gives 0xFF.
std::uint8_t read_port(std::uint16_t number) {
    switch (number) {
    case port::attribute_index_data: return read_3c0_attribute_index();
    case port::attribute_data_read: return read_3c1_attribute_data();
    case port::sequencer_index: return read_3c4_sequencer_index();
    case port::sequencer_data: return read_3c5_sequencer_data();
    case port::dac_write_index: return read_3c8_dac_write_index();
    case port::misc_output_read: return read_3cc_misc_output();
    case port::graphics_index: return read_3ce_graphics_index();
    case port::graphics_data: return read_3cf_graphics_data();
    case port::crtc_index: return read_3d4_crtc_index();
    case port::crtc_data: return read_3d5_crtc_data();
    case port::input_status_1: return read_3da_input_status_1();
    default: return 0xFF;  // an undecoded port reads as a floating bus
    }
}

}  // namespace emupc

void port_out_byte(std::uint16_t port, std::uint8_t value) {
    if (emupc::access_observed) [[unlikely]]
        emupc::note_access(emupc::AccessKind::out_byte, port, value);
    emupc::write_port(port, value);
}

void port_out_word(std::uint16_t port, std::uint16_t value) {
    if (emupc::access_observed) [[unlikely]]
        emupc::note_access(emupc::AccessKind::out_word, port, value);
    // Low byte first, so an index is selected before its data arrives: 0x0F02 to port 3C4h writes
    // index 2 there, then 0x0F to 3C5h. The trace still gets one word entry.
    emupc::write_port(port, static_cast<std::uint8_t>(value));
    emupc::write_port(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t port_in_byte(std::uint16_t port) {
    // Read before the entry is noted, since the entry needs the value, and only once, observed or
    // not.
    const std::uint8_t value = emupc::read_port(port);
    if (emupc::access_observed) [[unlikely]]
        emupc::note_access(emupc::AccessKind::in_byte, port, value);
    return value;
}
