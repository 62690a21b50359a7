// The keys that give no character: a DOS program reads each one as two keystrokes, 0
// and then the key's scan code. The window, the terminal and the VGA_KEYS script all
// give them so, under the names used here.
#pragma once

#include <cstdint>
#include <string_view>

namespace emupc {

// The first of the two keystrokes; the scan code follows it.
constexpr std::uint8_t extended_key_lead = 0;

struct ExtendedKey {
    std::string_view name;
    std::uint8_t scan_code;
};

constexpr ExtendedKey extended_keys[] = {
    {"F1", 0x3B},   {"F2", 0x3C},    {"F3", 0x3D},     {"F4", 0x3E},       {"F5", 0x3F},     {"F6", 0x40},
    {"F7", 0x41},   {"F8", 0x42},    {"F9", 0x43},     {"F10", 0x44},      {"F11", 0x85},    {"F12", 0x86},
    {"Home", 0x47}, {"Up", 0x48},    {"PageUp", 0x49}, {"Left", 0x4B},     {"Right", 0x4D},  {"End", 0x4F},
    {"Down", 0x50}, {"PageDown", 0x51}, {"Insert", 0x52}, {"Delete", 0x53},
};

// The scan code of a key of the table, by its exact name; a name not in it does not
// compile.
consteval std::uint8_t scan_code(std::string_view name) {
    for (const ExtendedKey& key : extended_keys)
        if (key.name == name)
            return key.scan_code;
    throw "not a key of extended_keys";
}

// The key whose name is `name`, in any case; nullptr when none is.
const ExtendedKey* find_extended_key(std::string_view name);

}  // namespace emupc
