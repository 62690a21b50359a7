/*
 * Reads a file and compares it, entry by entry, with a table held in memory, reporting the outcome
 * on stderr. The whole file is loaded first, then its bytes decide whether it is taken as a WAD, a
 * palette data file, number text or raw entries. Whichever it is, the reader for that form yields
 * rows x columns bytes in the made table's order, or a problem text that ends the comparison.
 * Differing entries are then counted, and the one whose two palette colours lie furthest apart is
 * named.
 */
#include "compare/made_table_compare.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_difference.h"
#include "mapdata/number_reader.h"
#include "wad/wad_file.h"

// No file worth comparing is larger: a WAD with a game's music and levels.
constexpr std::size_t largest_compared_file = std::size_t{512} << 20;
// The two bytes after the first 768 give the number of shade maps, low byte first, so the maps
// begin at byte 770.
constexpr std::size_t palette_data_head = 768 + 2;
constexpr std::size_t palette_data_blend_table = 65536;

namespace {

// The file's entries as the made table lays them out, or why there are none.
struct FileEntries {
    std::vector<std::uint8_t> entries;
    // Empty when the entries were read; otherwise the reason, worded to follow "couldn't compare:
    // ".
    std::string problem;
};

// On failure *problem is set, and *bytes may already hold part of the file.
bool read_whole_file(const char* name, std::vector<std::uint8_t>* bytes, std::string* problem) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        *problem = std::strerror(errno);
        return false;
    }
    std::uint8_t chunk[1 << 16];
    std::size_t got = 0;
    // The size is tested after each chunk, so a huge file is given up at most one 64 KiB chunk
    // past the limit, while a file of exactly the limit is still read to its end.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes->size() <= largest_compared_file)
        bytes->insert(bytes->end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    // Kept before fclose, which may change errno.
    const int error = errno;
    std::fclose(file);
    if (failed) {
        *problem = std::strerror(error);
        return false;
    }
    if (bytes->size() > largest_compared_file) {
        *problem = "it is larger than any table or WAD compared (" + std::to_string(largest_compared_file) + " bytes)";
        return false;
    }
    return true;
}

std::string table_size(const MadeTable* made) {
    if (made->kind == MadeKind::blend_table)
        return "a table of " + std::to_string(made->rows) + " x " + std::to_string(made->columns);
    return std::to_string(made->rows) + " maps of " + std::to_string(made->columns) + " entries";
}

// Copies the data only when its size is exactly rows x columns, which lets the comparison index
// the result without further checks. `where` begins the message otherwise.
FileEntries sized(const std::uint8_t* data, std::size_t size, const MadeTable* made, const std::string& where) {
    const auto wanted = static_cast<std::size_t>(made->rows) * static_cast<std::size_t>(made->columns);
    if (size != wanted)
        return {{}, where + " holds " + std::to_string(size) + " bytes, not the " + std::to_string(wanted) + " of " +
                        table_size(made)};
    return {std::vector<std::uint8_t>(data, data + size), ""};
}

FileEntries from_wad(const std::vector<std::uint8_t>& bytes, const MadeTable* made) {
    WadFile wad{};
    WadFault fault{};
    if (!open_wad(bytes.data(), bytes.size(), &wad, &fault))
        return {{}, fault.text};
    WadLump lump{};
    switch (find_last_lump(&wad, made->lump_name, &lump, &fault)) {
    case LumpSearch::found: break;
    case LumpSearch::missing: return {{}, std::string("it is a WAD file with no ") + made->lump_name + " lump"};
    case LumpSearch::outside: return {{}, fault.text};
    }
    return sized(lump.data, lump.size, made, std::string("its ") + made->lump_name + " lump");
}

// The form is recognised by length alone: the map count read from the head must account for every
// byte. With 32 maps that is 770 + 32 x 256 + 65536 = 74498 bytes. *shade_tables is meaningful
// only when this returns true.
bool is_palette_data(const std::vector<std::uint8_t>& bytes, std::size_t* shade_tables) {
    if (bytes.size() < palette_data_head)
        return false;
    *shade_tables = static_cast<std::size_t>(bytes[768] | bytes[769] << 8);
    return bytes.size() == palette_data_head + *shade_tables * 256 + palette_data_blend_table;
}

// The blend table is found from the end of the file, since its start depends on the number of maps
// before it.
FileEntries from_palette_data(const std::vector<std::uint8_t>& bytes, std::size_t shade_tables, const MadeTable* made) {
    if (made->kind == MadeKind::blend_table)
        return sized(bytes.data() + bytes.size() - palette_data_blend_table, palette_data_blend_table, made,
                     "its blend table");
    if (shade_tables != static_cast<std::size_t>(made->rows))
        return {{}, "it is a palette data file of " + std::to_string(shade_tables) + " shade maps, not " +
                        std::to_string(made->rows)};
    return sized(bytes.data() + palette_data_head, shade_tables * 256, made, "its shade maps");
}

// A single byte that can't belong to a whole decimal number rules text out, and so does an empty
// file.
bool is_table_text(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes)
        if (!is_number_space(byte) && !is_decimal_digit(byte) && byte != '-' && byte != '+')
            return false;
    return !bytes.empty();
}

// The numbers of a text file, each as strtol reads it.
bool text_numbers(const std::vector<std::uint8_t>& bytes, std::vector<long>* numbers, std::string* problem) {
    const std::string text(bytes.begin(), bytes.end());
    const char* at = text.c_str();
    for (;;) {
        // Skipped here rather than left to strtol, so that spaces after the last number lead to
        // the end of the text and not to a failed conversion.
        while (is_number_space(*at))
            ++at;
        if (*at == '\0')
            return true;
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an earlier error would otherwise
        // look like a number out of range.
        errno = 0;
        const long value = std::strtol(at, &end, 10);
        // Refuses a sign without digits, a value too large for a long, and a number that runs
        // straight into another character, as in "12-3".
        if (end == at || errno != 0 || !(is_number_space(*end) || *end == '\0')) {
            *problem = "number " + std::to_string(numbers->size() + 1) + " is not one a table holds";
            return false;
        }
        numbers->push_back(value);
        at = end;
    }
}

FileEntries from_text(const std::vector<std::uint8_t>& bytes, const MadeTable* made) {
    std::vector<long> numbers;
    std::string problem;
    if (!text_numbers(bytes, &numbers, &problem))
        return {{}, problem};
    FileEntries read;
    std::size_t first = 0;
    int columns = made->columns;
    if (made->kind == MadeKind::blend_table) {
        // The text of a blend table starts with one number, its size, and the entries follow at
        // once.
        if (numbers.empty() || numbers[0] != made->rows)
            return {{}, "it is the text of a table of " + (numbers.empty() ? std::string("no size") : std::to_string(numbers[0])) +
                            ", not " + std::to_string(made->rows)};
        first = 1;
    } else {
        columns = made->text_columns;
        if (numbers.size() < 2 || numbers[0] != columns || numbers[1] != made->rows)
            return {{}, "it is not the text of " + std::to_string(made->rows) + " maps of " + std::to_string(columns) +
                            " colours"};
        // Past the two sizes and three numbers for each colour: with 200 columns the maps start at
        // number 602, and colour 5 of map 1 is number 602 + 200 + 5 = 807.
        first = 2 + 3 * static_cast<std::size_t>(columns);
    }
    const std::size_t wanted = static_cast<std::size_t>(made->rows) * static_cast<std::size_t>(columns);
    // Numbers beyond the wanted ones are ignored. In the message, std::min keeps the unsigned
    // subtraction from wrapping when the text ends before its first entry.
    if (numbers.size() < first + wanted)
        return {{}, "it ends after " + std::to_string(numbers.size() - std::min(first, numbers.size())) + " of its " +
                        std::to_string(wanted) + " entries"};
    for (int r = 0; r < made->rows; ++r)
        for (int c = 0; c < made->columns; ++c) {
            // Entries beyond those a text map holds (the padding of a short palette) are
            // not compared: they are taken to be as made.
            const std::size_t at = first + static_cast<std::size_t>(r) * columns + c;
            const long value = c < columns ? numbers[at] : made->entries[r * made->columns + c];
            // Checked before the narrowing to a byte, which would turn 256 into 0.
            if (value < 0 || value > 255)
                return {{}, "its entry " + std::to_string(value) + " is no palette index"};
            read.entries.push_back(static_cast<std::uint8_t>(value));
        }
    return read;
}

// Raw entries come last because they have nothing but their length to be known by; the other forms
// are tried first.
FileEntries file_entries(const std::vector<std::uint8_t>& bytes, const MadeTable* made) {
    std::size_t shade_tables = 0;
    if (is_wad(bytes.data(), bytes.size()))
        return from_wad(bytes, made);
    if (is_palette_data(bytes, &shade_tables))
        return from_palette_data(bytes, shade_tables, made);
    if (is_table_text(bytes))
        return from_text(bytes, made);
    const auto wanted = static_cast<std::size_t>(made->rows) * static_cast<std::size_t>(made->columns);
    if (bytes.size() == wanted)
        return {bytes, ""};
    return {{}, "it is no WAD, palette data file or text, and its " + std::to_string(bytes.size()) +
                    " bytes are not the raw entries of " + table_size(made)};
}

PaletteColor colour_of(const MadeTable* made, int index) {
    return made->palette->colors[index];
}

std::string place_of(const MadeTable* made, int r, int c) {
    if (made->kind == MadeKind::blend_table)
        return "[" + std::to_string(r) + "][" + std::to_string(c) + "]";
    return "map " + std::to_string(r) + ", colour " + std::to_string(c);
}

}  // namespace

// True means that the comparison was made, even if entries differ; false means that the file gave
// no entries to compare.
bool compare_made_table(const char* program, const char* file_name, const MadeTable* made) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    FileEntries file;
    if (read_whole_file(file_name, &bytes, &problem))
        file = file_entries(bytes, made);
    else
        file.problem = problem;
    if (!file.problem.empty()) {
        std::fprintf(stderr, "%s: %s: couldn't compare: %s.\n", program, file_name, file.problem.c_str());
        return false;
    }
    long differing = 0;
    // Below any real difference, so the first differing entry is taken even when both indices have
    // the same colour, and largest_at then points to an entry that differs.
    double largest = -1;
    int largest_at = 0;
    const int entries = made->rows * made->columns;
    for (int at = 0; at < entries; ++at) {
        if (made->entries[at] == file.entries[static_cast<std::size_t>(at)])
            continue;
        // Counted by index: two palette entries of equal colour still count as differing.
        ++differing;
        const double difference = ciede2000(lab_of_eight_bit(colour_of(made, made->entries[at])),
                                            lab_of_eight_bit(colour_of(made, file.entries[static_cast<std::size_t>(at)])));
        // Strictly greater, so the first of equal differences is the one reported.
        if (difference > largest) {
            largest = difference;
            largest_at = at;
        }
    }
    std::fprintf(stderr, "%s: %s: %ld of %d entries differ", program, file_name, differing, entries);
    if (differing > 0) {
        // largest_at runs row by row: with 256 columns, 515 is row 2, column 3.
        const int here = made->entries[largest_at], there = file.entries[static_cast<std::size_t>(largest_at)];
        const PaletteColor a = colour_of(made, here), b = colour_of(made, there);
        std::fprintf(stderr, "; the largest colour difference, %.1f (CIEDE2000), is at %s: %d (#%02X%02X%02X) here, %d (#%02X%02X%02X) there",
                     largest, place_of(made, largest_at / made->columns, largest_at % made->columns).c_str(), here, a.red,
                     a.green, a.blue, there, b.red, b.green, b.blue);
    }
    std::fputs(".\n", stderr);
    return true;
}
