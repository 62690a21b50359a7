#include "judging/report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "colour/colour_space.h"

// The attribute has the compiler check each call as it does printf's: the pattern is argument 1
// and its values start at argument 2. A std::string therefore has to be passed as c_str().
static std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
static std::string format(const char* pattern, ...) {
    // One call gives at most 511 characters; vsnprintf cuts what goes beyond and still ends the
    // text with a null.
    char text[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

std::string nearest_rules_description(const NearestRules* rules) {
    static const char* const metrics[] = {"l1", "rgb", "lab", "oklab", "ciede2000"};
    std::string text = std::string("nearest by ") + metrics[rules->metric];
    const auto excluded = std::count(rules->excluded, rules->excluded + palette_entries, true);
    if (excluded > 0)
        text += format(", %ld %s excluded", static_cast<long>(excluded), excluded == 1 ? "index" : "indexes");
    if (rules->eight_bit)
        text += ", in 8 bits";
    return text;
}

std::string blend_rules_description(const BlendRules* rules) {
    static const char* const modes[] = {"mix", "add", "subtract", "multiply", "screen"};
    // A mix is told by its share, ratio 50 giving "50 % mix"; the other modes are looked up by
    // value, so the names must keep the order of the mode constants. Linear light is mentioned for
    // a mix alone.
    std::string text = rules->mode == blend_mix ? std::to_string(rules->ratio) + " % mix" : modes[rules->mode];
    if (rules->mode == blend_mix && rules->linear)
        text += " in linear light";
    return text + ", " + nearest_rules_description(&rules->nearest);
}

bool report_is_json(const char* name) {
    const std::size_t length = std::strlen(name);
    // The length test comes first so that the pointer does not fall before the start of a short
    // name. The comparison heeds case: "a.json" is JSON, "a.JSON" is text.
    return length >= 5 && std::strcmp(name + length - 5, ".json") == 0;
}

// A string as JSON writes it, quoted; bytes of UTF-8 pass as they are.
static std::string json_string(const char* text) {
    std::string quoted = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\')
            quoted += {'\\', *c};
        else if (byte < 0x20)
            quoted += format("\\u%04x", byte);
        else
            quoted += *c;
    }
    return quoted + "\"";
}

static std::string json_list(const std::vector<int>& values) {
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        list += format(i > 0 ? ", %d" : "%d", values[i]);
    return list + "]";
}

// A palette entry in 8 bits, from DAC units unless the palette is in 8 bits already.
static IdealColour entry_colour(const ReportSubject& subject, PaletteColor c) {
    return subject.eight_bit ? ideal_of_eight_bit(c) : ideal_of_dac(c);
}

// A component in JSON: a whole number as such, a fraction (a multiple of 2^-12, as every
// ideal colour is) as its exact decimal.
static std::string json_component(double v) {
    if (v == std::floor(v))
        return format("%.0f", v);
    std::string text = format("%.12f", v);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

static std::string json_colour(IdealColour c) {
    return "[" + json_component(c.red) + ", " + json_component(c.green) + ", " + json_component(c.blue) + "]";
}

static bool is_whole(IdealColour c) {
    return c.red == std::floor(c.red) && c.green == std::floor(c.green) && c.blue == std::floor(c.blue);
}

// Rounded to whole 8-bit values, half up.
static std::string hex_colour(IdealColour c) {
    const auto whole = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    return format("#%02x%02x%02x", whole(c.red), whole(c.green), whole(c.blue));
}

// Ends without a comma or newline, since what follows differs from caller to caller.
static std::string json_figures(const ErrorFigures& f, const char* indent) {
    return format("%s\"cells\": %ld,\n%s\"mean\": %.4f,\n%s\"median\": %.4f,\n%s\"p95\": %.4f,\n%s\"max\": %.4f", indent,
                  f.cells, indent, f.mean, indent, f.median, indent, f.p95, indent, f.max);
}

static std::string json_table(const ReportSubject& subject, const Palette* palette, const TableJudgement& j,
                              const char* indent) {
    std::string text = json_figures(j.figures, indent) + ",\n" + indent + "\"worst\": [";
    for (std::size_t k = 0; k < j.worst.size(); ++k) {
        const CellJudgement& cell = j.worst[k];
        text += format("%s\n%s  {\"row\": %d, \"column\": %d, \"chosen\": %d, \"ideal\": %s, \"chosen_colour\": %s, "
                       "\"delta_e\": %.4f}",
                       k > 0 ? "," : "", indent, cell.row, cell.column, cell.chosen, json_colour(cell.ideal).c_str(),
                       json_colour(entry_colour(subject, palette->colors[cell.chosen])).c_str(), cell.delta_e);
    }
    text += j.worst.empty() ? "],\n" : format("\n%s],\n", indent);
    text += format("%s\"never_chosen\": %s,\n%s\"duplicates\": [", indent, json_list(j.never_chosen).c_str(), indent);
    for (std::size_t k = 0; k < j.duplicates.size(); ++k)
        text.append(k > 0 ? ", " : "").append(json_list(j.duplicates[k]));
    return text + "]";
}

// Indexes as a person reads them: "0, 3-7, 12".
static std::string index_ranges(const std::vector<int>& indexes) {
    std::string text;
    for (std::size_t k = 0; k < indexes.size();) {
        // Extends `last` to the end of the run of consecutive indexes starting at k, which needs
        // the list in ascending order. A run of two is written as two numbers, a longer one as a
        // range: 0, 3, 4, 5, 8, 9 becomes "0, 3-5, 8, 9".
        std::size_t last = k;
        while (last + 1 < indexes.size() && indexes[last + 1] == indexes[last] + 1)
            ++last;
        text += format(text.empty() ? "%d" : ", %d", indexes[k]);
        if (last > k)
            text += format(last == k + 1 ? ", %d" : "-%d", indexes[last]);
        k = last + 1;
    }
    return text;
}

static std::string figures_row(const char* label, const ErrorFigures& f) {
    return format("  %-10s %8.2f %8.2f %8.2f %8.2f\n", label, f.mean, f.median, f.p95, f.max);
}

// A pattern for format, which turns the %% into one % sign. The headings end at columns 21, 30, 39
// and 48, where figures_row ends its numbers, so the widths there and here must change together.
static const char* const figures_heading = "                 mean   median   95th %%      max\n";

static std::string table_text(const ReportSubject& subject, const TableJudgement& j, const TableJudgement* before) {
    const Palette* palette = subject.palette;
    std::string text = format("%s: %s: a blend table of %d x %d cells, %s.\n", subject.program, subject.palette_name, j.size,
                              j.size, subject.made_by.c_str());
    text += "Measured: CIEDE2000 between each cell's ideal colour (the blend, before the search) and the\n"
            "colour chosen.\n\n";
    text += format(figures_heading);
    text += figures_row(before != nullptr ? "now" : "dE00", j.figures);
    if (before != nullptr)
        text += figures_row("before", before->figures);
    if (!j.worst.empty()) {
        text += format("\nThe %zu worst cells%s:\n", j.worst.size(),
                       j.symmetric ? " (each pair once)" : "");
        text += "   row  column  chosen  ideal    colour     dE00\n";
        for (const CellJudgement& cell : j.worst)
            text += format("  %4d  %6d  %6d  %s  %s  %6.2f\n", cell.row, cell.column, cell.chosen,
                           hex_colour(cell.ideal).c_str(), hex_colour(entry_colour(subject, palette->colors[cell.chosen])).c_str(),
                           cell.delta_e);
        if (!std::all_of(j.worst.begin(), j.worst.end(), [](const CellJudgement& cell) { return is_whole(cell.ideal); }))
            text += "  (ideal colours rounded to whole 8-bit values; the JSON report gives them unrounded)\n";
    }
    text += "\n";
    if (j.duplicates.empty()) {
        text += "Duplicates: none; every colour is held by one index.\n";
    } else {
        std::size_t spare = 0;
        for (const auto& indexes : j.duplicates)
            spare += indexes.size() - 1;
        text += format("Duplicates: %zu %s held by more than one index (%zu to spare):\n", j.duplicates.size(),
                       j.duplicates.size() == 1 ? "colour" : "colours", spare);
        for (const auto& indexes : j.duplicates)
            text += format("  %s: %s\n", hex_colour(entry_colour(subject, palette->colors[indexes[0]])).c_str(),
                           index_ranges(indexes).c_str());
    }
    if (j.never_chosen.empty())
        text += "Never chosen: none; every index is the nearest colour of some cell off the diagonal.\n";
    else
        text += format("Never chosen off the diagonal: %zu %s: %s.\n", j.never_chosen.size(),
                       j.never_chosen.size() == 1 ? "index" : "indexes", index_ranges(j.never_chosen).c_str());
    return text;
}

static std::string table_json(const ReportSubject& subject, const TableJudgement& j, const TableJudgement* before) {
    std::string text = "{\n";
    text += format("  \"program\": %s,\n  \"palette\": %s,\n  \"table\": %s,\n  \"size\": %d,\n", json_string(subject.program).c_str(),
                   json_string(subject.palette_name).c_str(), json_string(subject.made_by.c_str()).c_str(), j.size);
    text += "  \"yardstick\": \"CIEDE2000\",\n";
    text += json_table(subject, subject.palette, j, "  ");
    if (before != nullptr)
        text += ",\n  \"before\": {\n" + json_table(subject, subject.before_palette, *before, "    ") + "\n  }";
    return text + "\n}\n";
}

std::string blend_table_report(const ReportSubject& subject, const TableJudgement& judgement,
                               const TableJudgement* before, bool json) {
    return json ? table_json(subject, judgement, before) : table_text(subject, judgement, before);
}

std::string shade_maps_report(const ReportSubject& subject, const MapsJudgement& j, bool json) {
    if (json) {
        std::string text = "{\n";
        text += format("  \"program\": %s,\n  \"palette\": %s,\n  \"maps_made_by\": %s,\n  \"colours\": %d,\n",
                       json_string(subject.program).c_str(), json_string(subject.palette_name).c_str(),
                       json_string(subject.made_by.c_str()).c_str(), j.colours);
        text += "  \"yardstick\": \"CIEDE2000\",\n  \"maps\": [";
        // Maps are numbered from 0 by their place in per_map, here and in the text form alike.
        for (std::size_t k = 0; k < j.per_map.size(); ++k)
            text += format("%s\n    {\"map\": %zu, \"mean\": %.4f, \"max\": %.4f, \"distinct\": %d}", k > 0 ? "," : "", k,
                           j.per_map[k].mean, j.per_map[k].max, j.per_map[k].distinct);
        text += j.per_map.empty() ? "],\n" : "\n  ],\n";
        // These figures cover all the entries of all the maps together and stand beside "maps",
        // not within it.
        return text + format("  \"cells\": %ld,\n  \"mean\": %.4f,\n  \"max\": %.4f\n}\n", j.figures.cells, j.figures.mean,
                             j.figures.max);
    }
    std::string text = format("%s: %s: %d shade maps of %d colours, %s.\n", subject.program, subject.palette_name, j.maps,
                              j.colours, subject.made_by.c_str());
    text += "Measured: CIEDE2000 between each entry's ideal colour (the fade, before the search) and the\n"
            "colour chosen.\n\n";
    text += format(figures_heading);
    text += figures_row("all maps", j.figures);
    text += "\n   map      mean      max  distinct\n";
    for (std::size_t k = 0; k < j.per_map.size(); ++k)
        text += format("  %4zu  %8.2f %8.2f  %8d\n", k, j.per_map[k].mean, j.per_map[k].max, j.per_map[k].distinct);
    return text;
}
