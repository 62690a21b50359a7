#include "palette/palette_writers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

static std::string lower_ending(const char* name) {
    const char* base = std::strrchr(name, '/');
    base = base != nullptr ? base + 1 : name;
    const char* dot = std::strrchr(base, '.');
    // A dot that begins the base name starts no ending: "dir.x/.pal" gives "", while "a/B.PAL"
    // gives ".pal".
    std::string ending = dot != nullptr && dot != base ? dot : "";
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending;
}

bool palette_kind_of_name(const char* name, PaletteFileKind* kind) {
    static constexpr std::string_view binary_endings[] = {".png", ".gif", ".bmp", ".pcx", ".act",
                                                          ".wad", ".lmp", ".raw", ".dat"};
    const std::string ending = lower_ending(name);
    // On a binary ending *kind is left untouched. An unknown ending, or none, falls through to
    // own_text below.
    if (std::find(std::begin(binary_endings), std::end(binary_endings), ending) != std::end(binary_endings))
        return false;
    *kind = ending == ".gpl" ? PaletteFileKind::gimp
            : ending == ".pal" ? PaletteFileKind::jasc
            : ending == ".hex" ? PaletteFileKind::hex
                               : PaletteFileKind::own_text;
    return true;
}

static int from_dac(std::uint8_t v) {
    v = std::min<std::uint8_t>(v, 63);
    return (v << 2) | (v >> 4);
}

std::string palette_file_text(const Palette* palette, int count, PaletteFileKind kind, const char* title, bool eight_bit) {
    std::string text;
    char line[96];
    const auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        text += line;
    };
    switch (kind) {
    case PaletteFileKind::gimp: add("GIMP Palette\nName: %.60s\nColumns: 16\n#\n", title); break;
    case PaletteFileKind::jasc: add("JASC-PAL\r\n0100\r\n%d\r\n", count); break;
    case PaletteFileKind::hex: break;
    case PaletteFileKind::own_text: add("%d\n", count); break;
    }
    for (int i = 0; i < count; ++i) {
        const PaletteColor c = palette->colors[i];
        const int r = eight_bit ? c.red : from_dac(c.red), g = eight_bit ? c.green : from_dac(c.green),
                  b = eight_bit ? c.blue : from_dac(c.blue);
        switch (kind) {
        case PaletteFileKind::gimp: add("%3d %3d %3d\tIndex %d\n", r, g, b, i); break;
        case PaletteFileKind::jasc: add("%d %d %d\r\n", r, g, b); break;
        case PaletteFileKind::hex: add("%02x%02x%02x\n", r, g, b); break;
        case PaletteFileKind::own_text: add("%d %d %d\n", r, g, b); break;
        }
    }
    return text;
}
