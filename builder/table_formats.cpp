#include "builder/table_formats.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "mapdata/scratch_memory.h"

static int write_all(std::FILE* stream, const void* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, stream) == length ? -1 : 0;
}

int write_raw_table(const BlendTable* table, std::FILE* stream) {
    static_assert(largest_table * largest_table <= scratch_size);
    auto* const bytes = static_cast<std::uint8_t*>(take_scratch(ScratchUser::table_writer));
    const auto n = static_cast<std::size_t>(table->size > 0 ? table->size : 0);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            bytes[r * n + c] = static_cast<std::uint8_t>(table->rows[r][c]);
    return write_all(stream, bytes, n * n);
}

// The keywords of C (to C23) and C++ (to C++20), which no array may be named.
static constexpr std::string_view keywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32", "_Decimal64",
    "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "and", "and_eq",
    "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char", "char16_t", "char32_t", "char8_t",
    "class", "co_await", "co_return", "co_yield", "compl", "concept", "const", "const_cast", "consteval", "constexpr",
    "constinit", "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private",
    "protected", "public", "register", "reinterpret_cast", "requires", "restrict", "return", "short", "signed",
    "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
    "throw", "true", "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
};

static bool identifier_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string c_array_name(const char* output_name) {
    std::string_view base = output_name != nullptr ? output_name : "";
    if (const std::size_t slash = base.find_last_of('/'); slash != std::string_view::npos)
        base.remove_prefix(slash + 1);
    if (const std::size_t dot = base.find_last_of('.'); dot != std::string_view::npos && dot > 0)
        base = base.substr(0, dot);
    std::string name;
    for (const char c : base)
        name.push_back(identifier_character(c) ? c : '_');
    if (name.empty())
        return "blend_table";
    if (name[0] >= '0' && name[0] <= '9')
        name.insert(0, "table_");
    if (std::find(std::begin(keywords), std::end(keywords), name) != std::end(keywords))
        name += "_table";
    return name;
}

// Entries a line in the array, so that a row stays readable.
constexpr int entries_a_line = 16;

int write_c_table(const BlendTable* table, const char* array_name, std::FILE* stream) {
    const int n = table->size;
    std::string guard = array_name;
    for (char& c : guard)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    guard += "_H";
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 5 + 512);
    text += "/* Blend table of " + std::to_string(n) + " colours, made by glazemix: entry [r][c] is the\n"
            "   palette index nearest to the blend of colours r and c. */\n"
            "#ifndef " + guard + "\n#define " + guard + "\n\n"
            "static const unsigned char " + array_name + "[" + std::to_string(n) + "][" + std::to_string(n) + "] = {\n";
    for (int r = 0; r < n; ++r) {
        text += "    {";
        for (int c = 0; c < n; ++c) {
            if (c > 0)
                text += c % entries_a_line == 0 ? ",\n     " : ", ";
            char digits[8];
            const auto converted = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint8_t>(table->rows[r][c]));
            text.append(digits, converted.ptr);
        }
        text += "},\n";
    }
    text += "};\n\n#endif\n";
    return write_all(stream, text.data(), text.size());
}
