// WAD files, the archives the Doom family's engines load their data from: a 12-byte
// header ("IWAD" for a game's own data, "PWAD" for a patch over it; the number of lumps
// and the place of their directory, both 32 bits little-endian), the lumps' bytes, and a
// directory of 16 bytes a lump (its place and size, then a name of up to 8 characters,
// padded with NULs). A name may stand more than once; an engine takes the last of a name,
// so that a patch loaded after a game replaces the game's lump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr std::size_t wad_header_size = 12;
constexpr std::size_t wad_entry_size = 16;
constexpr int lump_name_length = 8;

// A WAD file held in memory whose directory lies within its bytes.
struct WadFile {
    const std::uint8_t* data;
    std::size_t size;
    bool iwad;
    std::uint32_t lump_count;
    std::size_t directory;  // where the first entry of the directory begins
};

// One lump's bytes, within the file's.
struct WadLump {
    const std::uint8_t* data;
    std::size_t size;
};

// Why a WAD, or a lump in it, cannot be read: a phrase without a full stop, for a message
// of the form "program: FILE: couldn't ...: <text>.".
struct WadFault {
    char text[160];
};

// Whether `size` bytes at `data` begin as a WAD does: "IWAD" or "PWAD".
bool is_wad(const std::uint8_t* data, std::size_t size);

// Reads the header of the WAD at `data`: true with *wad filled when its directory lies
// within the `size` bytes, else false with the fault.
bool open_wad(const std::uint8_t* data, std::size_t size, WadFile* wad, WadFault* fault);

enum class LumpSearch {
    found,
    missing,  // no lump of that name
    outside,  // the last of that name goes beyond the end of the file (the fault says so)
};

// The last lump of the directory named `name` (1 to 8 characters), names compared
// without regard to case, as engines look them up.
LumpSearch find_last_lump(const WadFile* wad, const char* name, WadLump* lump, WadFault* fault);

// A lump name as engines write them: 1 to 8 of A-Z, 0-9, '[', ']', '-' and '_'; small
// letters are taken as capitals. true with the name in `name` (NUL-terminated), else
// false.
bool read_lump_name(const char* text, char name[lump_name_length + 1]);

// A lump to write: its name (as read_lump_name gives it) and its bytes.
struct WadLumpToWrite {
    const char* name;
    const void* data;
    std::size_t size;
};

// A PWAD of the `count` lumps, in that order: the header, the lumps' bytes one after the
// other, then the directory. true when every byte was written, else false (errno says
// why).
bool write_wad(std::FILE* stream, const WadLumpToWrite* lumps, int count);
