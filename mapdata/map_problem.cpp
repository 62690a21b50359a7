/*
 * Collects problems in a fixed array, one per file name, until report_map_problems prints and
 * clears them. Slots fill from the front and are cleared together, so the first null name ends the
 * used ones.
 */
#include "mapdata/map_problem.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// One slot for each of the two map files, and one for the palette file named for the maps.
struct MapProblem {
    // Only the pointer is kept, so the string must outlive the report.
    const char* file_name;
    char text[160];
};

static MapProblem map_problems[3];

void note_map_problem(const char* file_name, const char* format, ...) {
    // With every slot held by another name, the loop runs out and the problem is dropped.
    for (MapProblem& problem : map_problems) {
        if (problem.file_name != nullptr && std::strcmp(problem.file_name, file_name) == 0)
            return;
        if (problem.file_name == nullptr) {
            problem.file_name = file_name;
            std::va_list arguments;
            va_start(arguments, format);
            // A text beyond 159 characters is cut, but still terminated.
            std::vsnprintf(problem.text, sizeof problem.text, format, arguments);
            va_end(arguments);
            return;
        }
    }
}

void note_unopened_map_file(const char* file_name, bool default_name) {
    // Taken before any other call can change errno.
    const int error = errno;
    if (error == ENOENT)
        note_map_problem(file_name, default_name ? "not found in the current directory." : "not found.");
    else
        note_map_problem(file_name, "couldn't open: %s.", std::strerror(error));
}

bool map_problem_noted() {
    return map_problems[0].file_name != nullptr;
}

void report_map_problems() {
    for (MapProblem& problem : map_problems) {
        if (problem.file_name != nullptr)
            std::fprintf(stderr, "mapview: %s: %s\n", problem.file_name, problem.text);
        problem.file_name = nullptr;
    }
}
