#include "cheader/c_header.h"

#include <charconv>

// Entries a line in an array, so that a row of a table stays readable.
constexpr int entries_a_line = 16;

// `text` as it may stand in a comment: a "*/" would end the comment and "??/" is a
// backslash to a C99 compiler, so both are broken up; control characters become '?'.
static std::string comment_safe(const char* text) {
    std::string safe;
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        safe.push_back(byte < 0x20 || byte == 0x7F ? '?' : *c);
        if ((*c == '*' && c[1] == '/') || (*c == '?' && c[1] == '?'))
            safe.push_back(' ');
    }
    return safe;
}

static void append_number(std::string* text, int value) {
    char digits[8];
    const auto converted = std::to_chars(digits, digits + sizeof digits, value);
    text->append(digits, converted.ptr);
}

// `static const unsigned char NAME[ROWS][COLUMNS] = {...};`, each row on lines of
// entries_a_line entries.
static void append_array(std::string* text, const std::string& name, const std::uint8_t* entries, int rows,
                         int columns) {
    *text += "static const unsigned char " + name + "[";
    append_number(text, rows);
    *text += "][";
    append_number(text, columns);
    *text += "] = {\n";
    for (int r = 0; r < rows; ++r) {
        *text += "    {";
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                *text += c % entries_a_line == 0 ? ",\n     " : ", ";
            append_number(text, entries[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                                        static_cast<std::size_t>(c)]);
        }
        *text += "},\n";
    }
    *text += "};\n";
}

bool write_c_header(std::FILE* stream, const CHeader* header) {
    // The program's name first: no form the C library keeps, and two headers of the
    // same arrays' name from different programs stay apart.
    std::string guard = std::string(header->program) + "_" + header->name + "_H";
    for (char& c : guard)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const std::string palette_name = std::string(header->name) + "_palette";
    std::string text;
    text.reserve(static_cast<std::size_t>(header->rows) * static_cast<std::size_t>(header->columns) * 5 + 4096);
    text += std::string("/* ") + header->summary + ", made by " + header->program + ".\n" +
            "   Palette: " + comment_safe(header->palette_name) + "\n" +
            "   Options: " + comment_safe(header->options) + "\n" +
            "   " + header->meaning + "\n" +
            "   " + palette_name + "[i] is colour i: red, green and blue in 8 bits. */\n" +
            "#ifndef " + guard + "\n#define " + guard + "\n\n";
    append_array(&text, header->name, header->entries, header->rows, header->columns);
    text += "\n";
    append_array(&text, palette_name, header->palette, header->colours, 3);
    text += "\n#endif\n";
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}
