#include "builder/build_problem.h"

#include <cstdarg>
#include <cstdio>

static const char* problem_action;
static char problem_reason[160];

void note_build_problem(const char* failed_action, const char* format, ...) {
    if (problem_action != nullptr)
        return;
    problem_action = failed_action;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem_reason, sizeof problem_reason, format, arguments);
    va_end(arguments);
}

bool build_problem_noted() {
    return problem_action != nullptr;
}

void report_build_problem(const char* source_name) {
    if (problem_action == nullptr)
        return;
    std::fprintf(stderr, "Couldn't %s %s: %s.\n", problem_action, source_name, problem_reason);
    problem_action = nullptr;
}
