// WAD files made byte by byte for the tests, laid out as patch tools lay them out: the
// header, the lumps one after the other, then the directory.
#pragma once

#include <string>
#include <vector>

struct LumpBytes {
    std::string name;  // up to 8 characters, NUL-padded in the directory
    std::string bytes;
};

// `kind` is "IWAD" or "PWAD".
std::string wad_bytes(const std::vector<LumpBytes>& lumps, const char* kind = "PWAD");
