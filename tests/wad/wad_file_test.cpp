// The WAD reader against files made here byte by byte, and the writer's bytes.
#include "wad/wad_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/wad_fixtures.h"

namespace {

// A view into the string, not a copy: it is valid only while the string lives unchanged.
const std::uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The outcome of one search. bytes is filled only when the lump was found, and fault only when the
// file was refused or the lump lies outside it.
struct Found {
    LumpSearch result;
    std::string bytes;
    std::string fault;
};

// Opens the file and searches it in one step. A file that cannot be opened also gives missing, but
// with a fault that starts with "open: ", which tells it from a WAD that merely lacks the lump.
Found find(const std::string& file, const char* name) {
    WadFile wad{};
    WadFault fault{};
    if (!open_wad(bytes_of(file), file.size(), &wad, &fault))
        return {LumpSearch::missing, "", std::string("open: ") + fault.text};
    WadLump lump{};
    const LumpSearch result = find_last_lump(&wad, name, &lump, &fault);
    if (result != LumpSearch::found)
        return {result, "", result == LumpSearch::outside ? fault.text : ""};
    return {result, std::string(reinterpret_cast<const char*>(lump.data), lump.size), ""};
}

// PLAYPAL appears twice in different case, and the later one must win. PLAYPALS stands last and
// shares its first seven characters, so a comparison that stopped there would return "not it".
// TRANMAP is stored with a zero byte in its eighth place, which ends the name.
TEST(WadFile, TakesTheLastLumpOfANameWhateverItsCase) {
    const std::string file = wad_bytes({
        {"PLAYPAL", "first"},
        {"COLORMAP", "maps"},
        {"F_START", ""},
        {"playpal", "second"},
        {std::string("TRANMAP\0junk", 12).substr(0, 8), "tran"},
        {"PLAYPALS", "not it"},
    });
    struct Case {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"PLAYPAL", "second"}, {"PlayPal", "second"}, {"COLORMAP", "maps"}, {"TRANMAP", "tran"}, {"F_START", ""},
    };
    for (const Case& c : cases) {
        const Found found = find(file, c.name);
        EXPECT_EQ(found.result, LumpSearch::found) << c.name;
        EXPECT_EQ(found.bytes, c.bytes) << c.name;
    }
    // A shorter name must not match as a prefix either.
    EXPECT_EQ(find(file, "PLAYPA").result, LumpSearch::missing);
    EXPECT_EQ(find(file, "TINTTAB").result, LumpSearch::missing);
    EXPECT_TRUE(is_wad(bytes_of(file), file.size()));
}

TEST(WadFile, ReadsAnIwadAndAnEmptyDirectory) {
    const std::string iwad = wad_bytes({{"PLAYPAL", "x"}}, "IWAD");
    WadFile wad{};
    WadFault fault{};
    ASSERT_TRUE(open_wad(bytes_of(iwad), iwad.size(), &wad, &fault));
    EXPECT_TRUE(wad.iwad);
    EXPECT_EQ(wad.lump_count, 1u);
    EXPECT_EQ(find(wad_bytes({}), "PLAYPAL").result, LumpSearch::missing);
    // Only the first letter differs, so the signature alone decides.
    const std::string not_wad = "JWAD" + iwad.substr(4);
    EXPECT_FALSE(is_wad(bytes_of(not_wad), not_wad.size()));
}

// The untouched file has 31 bytes: a header of 12, the lump's 3 at byte 12, and one directory
// entry of 16 at byte 15. An entry holds place and size, four bytes each with the low byte first,
// then eight for the name. Each variant damages one of these numbers.
TEST(WadFile, RefusesDirectoriesAndLumpsBeyondTheFile) {
    std::string lump_beyond = wad_bytes({{"PLAYPAL", "abc"}});
    lump_beyond[lump_beyond.size() - 12] = 20;  // its size: 20 bytes from byte 12 of 31
    std::string directory_beyond = wad_bytes({{"PLAYPAL", "abc"}});
    // Two entries would need the bytes up to 15 + 2 * 16 = 47.
    directory_beyond[4] = 2;  // two entries where there is one
    std::string count_overflowing = wad_bytes({{"PLAYPAL", "abc"}});
    // 4294967295 entries of 16 bytes need far more than 32 bits, so the directory's size has to be
    // worked out in a wider type.
    count_overflowing.replace(4, 4, "\xFF\xFF\xFF\xFF");
    std::string place_overflowing = wad_bytes({{"PLAYPAL", "abc"}});
    // In 32 bits, 4294967295 + 3 wraps round to 2, which would seem to lie inside the file.
    place_overflowing.replace(place_overflowing.size() - 16, 4, "\xFF\xFF\xFF\xFF");
    struct Case {
        const char* what;
        std::string file;
        LumpSearch result;
        const char* fault;
    } cases[] = {
        {"short header", "PWAD\1\0\0\0\0\0\0", LumpSearch::missing, "open: it ends inside its WAD header of 12 bytes"},
        {"lump beyond", lump_beyond, LumpSearch::outside,
         "its lump PLAYPAL of 20 bytes at byte 12 goes beyond the end of the file at byte 31"},
        {"directory beyond", directory_beyond, LumpSearch::missing,
         "open: its directory of 2 lumps at byte 15 goes beyond the end of the file at byte 31"},
        {"count beyond 32 bits of bytes", count_overflowing, LumpSearch::missing,
         "open: its directory of 4294967295 lumps at byte 15 goes beyond the end of the file at byte 31"},
        {"lump place near 2^32", place_overflowing, LumpSearch::outside,
         "its lump PLAYPAL of 3 bytes at byte 4294967295 goes beyond the end of the file at byte 31"},
    };
    // The whole message is compared, so the lump's name and the numbers in it are checked as well
    // as the refusal.
    for (const Case& c : cases) {
        const Found found = find(c.file, "PLAYPAL");
        EXPECT_EQ(found.result, c.result) << c.what;
        EXPECT_EQ(found.fault, c.fault) << c.what;
    }
}

// Accepted names have one to eight characters and come back in capitals. An empty text, nine
// characters, a space, a dot and bytes outside ASCII are refused.
TEST(WadFile, ReadsLumpNamesAsEnginesWriteThem) {
    struct Case {
        const char* text;
        const char* name;  // null: refused
    } cases[] = {
        {"TRANMAP", "TRANMAP"}, {"tinttab", "TINTTAB"}, {"WATERMAP", "WATERMAP"}, {"[X]-_09", "[X]-_09"},
        {"", nullptr},          {"COLORMAPS", nullptr}, {"FOG MAP", nullptr},     {"F.MAP", nullptr},
        {"\xC3\xA9", nullptr},
    };
    for (const Case& c : cases) {
        // Starts with another text, so a reader that reports success without writing a name is
        // caught.
        char name[lump_name_length + 1] = "unset";
        const bool read = read_lump_name(c.text, name);
        EXPECT_EQ(read, c.name != nullptr) << c.text;
        if (c.name != nullptr) {
            EXPECT_STREQ(name, c.name);
        }
    }
}

TEST(WadFile, WritesAPwadThatReadsBack) {
    // 300 bytes do not fit in a one-byte size (300 is 0x12C), so the second size byte is tested
    // too.
    const std::string table(300, '\x07'), maps = "\x01\x02";
    const WadLumpToWrite lumps[] = {{"TRANMAP", table.data(), table.size()}, {"COLORMAP", maps.data(), maps.size()}};
    char* written = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&written, &size);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(write_wad(stream, lumps, 2));
    // The buffer and its size can be relied on only after the stream is flushed or closed, so the
    // close comes before the copy. The buffer then belongs to the caller, who frees it.
    std::fclose(stream);
    const std::string file(written, size);
    std::free(written);
    EXPECT_EQ(file, wad_bytes({{"TRANMAP", table}, {"COLORMAP", maps}}));
    EXPECT_EQ(find(file, "COLORMAP").bytes, maps);

    // On Linux each write to this device fails as if the disk were full.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer the failure appears at the write itself, not later at the close, where
    // write_wad could no longer report it.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(write_wad(full, lumps, 2));
    std::fclose(full);
}

}  // namespace
