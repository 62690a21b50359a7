/*
 * Turns the text of --metric and --exclude into a Metric and NearestRules. Each reader stores its
 * result only once the whole value is accepted; a failure returns false and leaves a phrase in one
 * shared static buffer. Fetch it through colour_option_problem before another failure overwrites
 * it.
 */
#include "colour/colour_options.h"

#include <cstdio>
#include <cstring>

#include "options/command_options.h"

// Success does not clear this, so it is meaningful only after a false return; longer messages are
// cut to 159 characters.
static char problem[160];

static bool refuse(const char* format, const char* value) {
    std::snprintf(problem, sizeof problem, format, value);
    return false;
}

static const char* const not_a_list = "'%s' is not a list of indexes 0 to 255 and ranges such as 224-255";

bool read_metric_value(const char* value, Metric* metric) {
    static const NamedValue metrics[] = {
        {"l1", metric_l1}, {"rgb", metric_rgb}, {"lab", metric_lab}, {"oklab", metric_oklab}, {"ciede2000", metric_ciede2000},
    };
    int found = 0;
    if (!match_value(value, metrics, &found))
        return refuse("%s", not_one_of(value, metrics).c_str());
    *metric = static_cast<Metric>(found);
    return true;
}

// An index 0 to 255 written in decimal digits alone, at *text; moves past it.
static bool read_index(const char** text, int* index) {
    long value = 0;
    if (!read_number_at(text, palette_entries - 1, &value))
        return false;
    *index = static_cast<int>(value);
    return true;
}

bool read_exclusion_value(const char* value, NearestRules* rules) {
    // Marks go into a copy, so "3,x" fails without leaving 3 excluded.
    bool excluded[palette_entries];
    std::memcpy(excluded, rules->excluded, sizeof excluded);
    const char* text = value;
    for (;;) {
        int first = 0, last = 0;
        if (!read_index(&text, &first))
            return refuse(not_a_list, value);
        // A lone index is a range of one: "7" marks 7 to 7.
        last = first;
        if (*text == '-') {
            ++text;
            if (!read_index(&text, &last))
                return refuse(not_a_list, value);
            if (last < first)
                return refuse("'%s' has a range that ends before it begins", value);
        }
        for (int i = first; i <= last; ++i)
            excluded[i] = true;
        if (*text == '\0')
            break;
        // Steps past the comma; another index must follow.
        if (*text++ != ',')
            return refuse(not_a_list, value);
    }
    std::memcpy(rules->excluded, excluded, sizeof excluded);
    return true;
}

bool exclusion_leaves_a_colour(const NearestRules* rules, int count) {
    // Entries at or past `count` don't help, and a count of 0 fails.
    for (int i = 0; i < count && i < palette_entries; ++i)
        if (!rules->excluded[i])
            return true;
    std::snprintf(problem, sizeof problem, "leaves none of the %d colours to choose", count);
    return false;
}

const char* colour_option_problem() {
    return problem;
}
