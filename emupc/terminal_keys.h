// What a terminal sends for a key press, as the keystrokes the DOS keyboard gives: a
// character is itself; a key that gives none arrives as an escape sequence (ESC [ ...
// or ESC O ..., as xterm, the Linux console, rxvt and their kin send them) and becomes
// 0 and the key's scan code (extended_keys.h), as from the window. A sequence of a key
// the PC has not is dropped; ESC with no sequence after it is the Escape key, 27.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emupc {

// The longest sequence looked for; an ESC [ that goes on longer is no key's.
constexpr std::size_t longest_terminal_sequence = 16;

// Turns `bytes` into keystrokes at `keys`, which has room for `size` of them (none
// takes more than its bytes), and sets *key_count. Returns how many bytes were used:
// all of them, unless they end in what may be the start of a sequence and
// `more_may_come`; those last bytes are to be given again with what follows them.
std::size_t terminal_keystrokes(const std::uint8_t* bytes, std::size_t size, bool more_may_come, std::uint8_t* keys,
                                std::size_t* key_count);

}  // namespace emupc
