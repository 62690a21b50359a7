/*
 * Finds lumps in a WAD held in memory and writes new ones to a stream. open_wad checks that the
 * whole directory lies inside the data, and find_last_lump relies on that when it walks the
 * entries, checking only the place of the lump it picks. WadFile and WadLump point into the
 * caller's bytes, which must outlive them. Writing goes strictly forward: header, lump data, then
 * the directory.
 */
#include "wad/wad_file.h"

#include <cctype>
#include <cstring>

static std::uint32_t little_endian_32(const std::uint8_t* at) {
    // Each byte is widened before its shift, because as a plain int a high byte moved up by 24
    // would reach the sign bit. Bytes 10 02 00 00 in hex give 528.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

static void put_little_endian_32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool is_wad(const std::uint8_t* data, std::size_t size) {
    // The size is tested first so that memcmp never reads past a shorter file. open_wad does not
    // repeat this signature test.
    return size >= 4 && (std::memcmp(data, "IWAD", 4) == 0 || std::memcmp(data, "PWAD", 4) == 0);
}

bool open_wad(const std::uint8_t* data, std::size_t size, WadFile* wad, WadFault* fault) {
    if (size < wad_header_size) {
        std::snprintf(fault->text, sizeof fault->text, "it ends inside its WAD header of %zu bytes", wad_header_size);
        return false;
    }
    const std::uint32_t count = little_endian_32(data + 4);
    const std::uint32_t directory = little_endian_32(data + 8);
    // In 64 bits, where no count or place of 32 can overflow.
    const std::uint64_t directory_end = std::uint64_t{directory} + std::uint64_t{count} * wad_entry_size;
    // Ending exactly at the end of the file is allowed: 10 entries of 16 bytes at byte 1000 need a
    // file of at least 1160.
    if (directory_end > size) {
        std::snprintf(fault->text, sizeof fault->text,
                      "its directory of %u lumps at byte %u goes beyond the end of the file at byte %zu", count,
                      directory, size);
        return false;
    }
    *wad = WadFile{data, size, data[0] == 'I', count, directory};
    return true;
}

// Whether a directory entry's name (8 bytes, NUL-padded unless all 8 are used) is `name`.
static bool names_match(const std::uint8_t* entry_name, const char* name) {
    for (int i = 0; i < lump_name_length; ++i) {
        const int a = std::toupper(entry_name[i]);
        const int b = std::toupper(static_cast<unsigned char>(name[i]));
        if (a != b)
            return false;
        // Both names end here. This also keeps the loop from reading `name` beyond its terminator.
        if (a == '\0')
            return true;
    }
    // All 8 characters matched, so a longer `name` must still be refused.
    return name[lump_name_length] == '\0';
}

LumpSearch find_last_lump(const WadFile* wad, const char* name, WadLump* lump, WadFault* fault) {
    // Walks from the back so that the last lump of a name wins. The test comes before the
    // decrement because i is unsigned; an empty directory skips the loop.
    for (std::uint32_t i = wad->lump_count; i-- > 0;) {
        const std::uint8_t* entry = wad->data + wad->directory + std::size_t{i} * wad_entry_size;
        if (!names_match(entry + 8, name))
            continue;
        const std::uint32_t place = little_endian_32(entry);
        const std::uint32_t size = little_endian_32(entry + 4);
        // The sum is made in 64 bits so it cannot wrap. A bad last lump ends the search; an
        // earlier one of the same name is not tried.
        if (std::uint64_t{place} + size > wad->size) {
            std::snprintf(fault->text, sizeof fault->text,
                          "its lump %s of %u bytes at byte %u goes beyond the end of the file at byte %zu", name, size,
                          place, wad->size);
            return LumpSearch::outside;
        }
        *lump = WadLump{wad->data + place, size};
        return LumpSearch::found;
    }
    return LumpSearch::missing;
}

static bool is_lump_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '[' || c == ']' || c == '-' || c == '_';
}

bool read_lump_name(const char* text, char name[lump_name_length + 1]) {
    int length = 0;
    for (; text[length] != '\0'; ++length) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[length])));
        // A ninth character is refused before it is stored, which keeps name[8] free for the
        // terminator. After this return, `name` may be partly filled and unterminated.
        if (length == lump_name_length || !is_lump_name_character(c))
            return false;
        name[length] = c;
    }
    name[length] = '\0';
    return length > 0;
}

static bool write_all(std::FILE* stream, const void* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, stream) == length;
}

bool write_wad(std::FILE* stream, const WadLumpToWrite* lumps, int count) {
    // The header needs the directory's place before any data is written: lumps of 100 and 50 bytes
    // after a 12-byte header put it at 162.
    std::uint64_t place = wad_header_size;
    for (int i = 0; i < count; ++i)
        place += lumps[i].size;
    std::uint8_t header[wad_header_size];
    std::memcpy(header, "PWAD", 4);
    put_little_endian_32(header + 4, static_cast<std::uint32_t>(count));
    put_little_endian_32(header + 8, static_cast<std::uint32_t>(place));
    if (!write_all(stream, header, sizeof header))
        return false;
    for (int i = 0; i < count; ++i)
        if (!write_all(stream, lumps[i].data, lumps[i].size))
            return false;
    // Starts over to give each entry its lump's place, 12 and 112 in that example, so the order
    // must match the data loop.
    place = wad_header_size;
    for (int i = 0; i < count; ++i) {
        std::uint8_t entry[wad_entry_size] = {};
        put_little_endian_32(entry, static_cast<std::uint32_t>(place));
        put_little_endian_32(entry + 4, static_cast<std::uint32_t>(lumps[i].size));
        // Copies at most 8 characters; the zeroed entry supplies the padding of a shorter name,
        // and a full one has no NUL.
        std::memcpy(entry + 8, lumps[i].name, strnlen(lumps[i].name, lump_name_length));
        if (!write_all(stream, entry, sizeof entry))
            return false;
        place += lumps[i].size;
    }
    return true;
}
