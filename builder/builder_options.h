// What the command line's options ask of a run: how the palette is read, the output
// format, the rules of the table and what is judged beside it. The run holds them; the
// command line fills them in and the table build reads them.
#pragma once

#include <string>

#include "colour/blend_rules.h"
#include "palette/palette_options.h"
#include "wad/wad_file.h"

enum class OutputFormat { text, raw, c, png, wad };

// An engine's own rule, followed instead of the blend rules.
enum class TablePreset {
    none,
    boom,  // the Boom family's translucency map, rules.ratio its percentage
};

// The lump a WAD holds the table in unless --lump names another.
constexpr char default_table_lump[] = "TRANMAP";

struct BuilderOptions {
    OutputFormat format;
    BlendRules rules;
    TablePreset preset;
    // --lump: the name of the table's lump in a WAD written or compared; "" for
    // default_table_lump.
    char lump_name[lump_name_length + 1];
    // --compare: the file the finished table is compared with, or nullptr.
    const char* compare_name;
    // The output file's name as given, which the C format names its arrays after unless
    // --name gives their name; the palette's name and the options given, for its comment.
    const char* output_name;
    const char* c_name;
    const char* source_name;
    const char* options_given;
    // Where the report (--report) and its picture (--report-picture) go; nullptr for none.
    const char* report_name;
    const char* picture_name;
    // Where the palette with suggested colours goes (--suggest), and the entries whose
    // colours may change (--free).
    const char* suggestion_name;
    bool free[palette_entries];
};

// The text format and the default rules: the table as it always was, judged by nothing.
inline constexpr BuilderOptions default_builder_options = {
    OutputFormat::text, default_blend_rules, TablePreset::none, "", nullptr, nullptr, nullptr, nullptr, "", nullptr, nullptr, nullptr, {}};

// What the options ask of a run; with no option, the run as it always was.
struct BuilderCommand {
    BuilderOptions options = default_builder_options;  // the output format, the table's rules, what is judged
    PaletteReadOptions palette = default_palette_read_options;  // how the palette is read
    bool batch = false;         // nobody at the keyboard or the screen, nothing on standard output
    std::string options_given;  // the options, for the C header's comment
};
