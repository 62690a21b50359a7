// One access of the program to the emulated PC: what the trace file writes and what
// a test's recording holds.
#pragma once

#include <cstdint>

namespace emupc {

enum class AccessKind : std::uint8_t {
    out_byte,   // port write, 8 bits
    out_word,   // port write, 16 bits (one access)
    in_byte,    // port read; value is the byte read
    bios_get,   // INT 10h AH=0Fh; value is the mode returned
    bios_set,   // INT 10h AH=00h; value is the mode asked for
    key_check,  // INT 21h AH=0Bh; value is 00h or FFh
    key_read,   // INT 21h AH=08h; value is the character returned
};

struct Access {
    AccessKind kind;
    std::uint16_t port;   // 0 for BIOS and keyboard accesses
    std::uint16_t value;
    bool operator==(const Access&) const = default;
};

}  // namespace emupc
