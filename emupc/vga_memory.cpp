// CPU stores into the 64 KiB graphics window at A0000h, routed by the sequencer:
// chain-4 on (memory mode bit 3): address bits 0-1 pick the plane and the plane
// offset is the address with those bits cleared; chain-4 off: the byte reaches the
// same offset in every plane enabled in the map mask. Write mode 0 with the
// graphics controller's defaults is all that is modelled. The window stays at
// A0000h-AFFFFh whatever the memory map select says (both graphics modes used
// here map it there), and odd/even addressing is not modelled. Stores outside the
// window are ignored: nothing else of the first megabyte is emulated.
#include "display/pc_services.h"
#include "emupc/adapter.h"

namespace emupc {

static constexpr std::uint8_t chain_4_bit = 0x08;
static constexpr std::uint32_t plane_select_bits = 0x03;

// Notes a store into the block of `offset` (the plane offset of a window offset lies
// in the same block in both addressings); false when the store changes nothing: zero
// into a block still clear, so that a blank picture touches no memory.
static inline bool note_store(std::uint32_t offset, std::uint32_t value) {
    bool& stored = adapter.stored_blocks[offset / cleared_block];
    if (value == 0 && !stored) return false;
    stored = true;
    return true;
}

static inline void store(std::uint32_t offset, std::uint8_t value) {
    if (!note_store(offset, value)) return;
    if (adapter.sequencer[seq::memory_mode] & chain_4_bit) {
        adapter.planes[offset & plane_select_bits][offset & ~plane_select_bits] = value;
        return;
    }
    const std::uint8_t mask = adapter.sequencer[seq::map_mask];
    if (mask & 0x01) adapter.planes[0][offset] = value;
    if (mask & 0x02) adapter.planes[1][offset] = value;
    if (mask & 0x04) adapter.planes[2][offset] = value;
    if (mask & 0x08) adapter.planes[3][offset] = value;
}

}  // namespace emupc

void memory_write_byte(std::uint32_t address, std::uint8_t value) {
    const std::uint32_t offset = address - video_memory;
    if (offset < emupc::window_size) emupc::store(offset, value);
}

void memory_write_dword(std::uint32_t address, std::uint32_t value) {
    const std::uint32_t offset = address - video_memory;
    // Mode 13h's aligned dword: one byte to each plane, at one plane offset.
    if (offset <= emupc::window_size - 4 && (offset & emupc::plane_select_bits) == 0 &&
        (emupc::adapter.sequencer[emupc::seq::memory_mode] & emupc::chain_4_bit)) {
        if (!emupc::note_store(offset, value)) return;
        for (std::size_t plane = 0; plane < emupc::plane_count; ++plane)
            emupc::adapter.planes[plane][offset] = static_cast<std::uint8_t>(value >> (8 * plane));
        return;
    }
    for (std::uint32_t i = 0; i < 4; ++i) memory_write_byte(address + i, static_cast<std::uint8_t>(value >> (8 * i)));
}
