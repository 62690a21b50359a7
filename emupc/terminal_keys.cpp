#include "emupc/terminal_keys.h"

#include <algorithm>

#include "emupc/extended_keys.h"

namespace emupc {

namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t no_key = 0;  // a sequence of a key the PC has not

// The keys of ESC [ n ~, by n: VT220 numbering, with rxvt's 7 and 8.
struct NumberedKey {
    int number;
    std::uint8_t scan_code;
};
constexpr NumberedKey numbered_keys[] = {
    {1, scan_code("Home")}, {2, scan_code("Insert")},  {3, scan_code("Delete")}, {4, scan_code("End")},
    {5, scan_code("PageUp")}, {6, scan_code("PageDown")}, {7, scan_code("Home")},  {8, scan_code("End")},
    {11, scan_code("F1")},  {12, scan_code("F2")},  {13, scan_code("F3")},  {14, scan_code("F4")},
    {15, scan_code("F5")},  {17, scan_code("F6")},  {18, scan_code("F7")},  {19, scan_code("F8")},
    {20, scan_code("F9")},  {21, scan_code("F10")}, {23, scan_code("F11")}, {24, scan_code("F12")},
};

std::uint8_t numbered_key(int number) {
    for (const NumberedKey& key : numbered_keys)
        if (key.number == number) return key.scan_code;
    return no_key;
}

// The key of the final letter of ESC [ ... or ESC O ...: cursor keys, Home and End, F1-F4.
std::uint8_t lettered_key(std::uint8_t letter) {
    switch (letter) {
    case 'A': return scan_code("Up");
    case 'B': return scan_code("Down");
    case 'C': return scan_code("Right");
    case 'D': return scan_code("Left");
    case 'H': return scan_code("Home");
    case 'F': return scan_code("End");
    case 'P': return scan_code("F1");
    case 'Q': return scan_code("F2");
    case 'R': return scan_code("F3");
    case 'S': return scan_code("F4");
    default: return no_key;
    }
}

enum class Match : std::uint8_t { none, unfinished, sequence };

struct SequenceMatch {
    Match match;
    std::size_t length = 0;
    std::uint8_t scan_code = no_key;
};

// The sequence that begins at the ESC of bytes[0].
SequenceMatch match_sequence(const std::uint8_t* bytes, std::size_t size) {
    if (size < 3) {
        const bool may_begin_one = size < 2 || bytes[1] == '[' || bytes[1] == 'O';
        return {may_begin_one ? Match::unfinished : Match::none};
    }
    if (bytes[1] == 'O') return {Match::sequence, 3, lettered_key(bytes[2])};
    if (bytes[1] != '[') return {Match::none};
    if (bytes[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A to E
        if (size < 4) return {Match::unfinished};
        const std::uint8_t letter = bytes[3];
        constexpr std::uint8_t console_keys[] = {scan_code("F1"), scan_code("F2"), scan_code("F3"), scan_code("F4"),
                                                 scan_code("F5")};
        return {Match::sequence, 4, letter >= 'A' && letter <= 'E' ? console_keys[letter - 'A'] : no_key};
    }
    // Parameters, then the final byte; only the first parameter names the key, the
    // others (Shift, Ctrl, ...) are let go.
    int first_parameter = 0;
    bool in_first_parameter = true;
    const std::size_t end = std::min(size, longest_terminal_sequence);
    for (std::size_t at = 2; at < end; ++at) {
        const std::uint8_t c = bytes[at];
        if (c >= 0x40 && c <= 0x7E)
            return {Match::sequence, at + 1, c == '~' ? numbered_key(first_parameter) : lettered_key(c)};
        if (c < 0x20 || c > 0x3F) return {Match::none};
        if (c >= '0' && c <= '9' && in_first_parameter) first_parameter = std::min(first_parameter * 10 + (c - '0'), 1000);
        else in_first_parameter = false;
    }
    return {end < longest_terminal_sequence ? Match::unfinished : Match::none};
}

}  // namespace

std::size_t terminal_keystrokes(const std::uint8_t* bytes, std::size_t size, bool more_may_come, std::uint8_t* keys,
                                std::size_t* key_count) {
    std::size_t made = 0;
    std::size_t at = 0;
    while (at < size) {
        if (bytes[at] != escape) {
            keys[made++] = bytes[at++];
            continue;
        }
        const SequenceMatch found = match_sequence(bytes + at, size - at);
        if (found.match == Match::unfinished && more_may_come) break;
        if (found.match == Match::sequence) {
            if (found.scan_code != no_key) {
                keys[made++] = extended_key_lead;
                keys[made++] = found.scan_code;
            }
            at += found.length;
            continue;
        }
        keys[made++] = escape;  // the Escape key itself
        ++at;
    }
    *key_count = made;
    return at;
}

}  // namespace emupc
