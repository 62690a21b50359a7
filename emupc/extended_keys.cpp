/*
 * Resolves key names met at run time, as in VGA_KEYS items, by a linear scan of extended_keys.
 */
#include "emupc/extended_keys.h"

namespace emupc {

static bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII A-Z alone, whatever the locale: "PAGEUP" matches PageUp.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

const ExtendedKey* find_extended_key(std::string_view name) {
    // By reference, so the address returned is the table entry's and outlives the call.
    for (const ExtendedKey& key : extended_keys)
        if (same_ignoring_case(key.name, name))
            return &key;
    return nullptr;
}

}  // namespace emupc
