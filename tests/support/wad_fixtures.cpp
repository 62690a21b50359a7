/*
 * Assembles a WAD in memory; the lump data is joined first, because the header in front of it must
 * already tell where the directory behind it starts.
 */
#include "tests/support/wad_fixtures.h"

#include <cstdint>

static void put_32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string wad_bytes(const std::vector<LumpBytes>& lumps, const char* kind) {
    std::string data;
    for (const LumpBytes& lump : lumps)
        data += lump.bytes;
    std::string out = kind;
    put_32(out, static_cast<std::uint32_t>(lumps.size()));
    // 12 is the header's length: 4 bytes of kind and two 32-bit numbers.
    put_32(out, static_cast<std::uint32_t>(12 + data.size()));
    out += data;
    std::uint32_t place = 12;
    for (const LumpBytes& lump : lumps) {
        put_32(out, place);
        put_32(out, static_cast<std::uint32_t>(lump.bytes.size()));
        // Padding with 8 NULs and cutting to 8 makes every name field 8 bytes: "PLAYPAL" gets one
        // NUL.
        out += (lump.name + std::string(8, '\0')).substr(0, 8);
        place += static_cast<std::uint32_t>(lump.bytes.size());
    }
    return out;
}
