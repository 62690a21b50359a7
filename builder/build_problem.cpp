/*
 * Keeps a single build problem from the moment it is noted until it is printed. The action pointer
 * doubles as the flag that one is waiting, so the first note wins and later ones are dropped until
 * the report clears it.
 */
#include "builder/build_problem.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

static const char* problem_action;
static ProblemFile problem_file;
static char problem_reason[160];

void note_build_problem(ProblemFile file, const char* failed_action, const char* format, ...) {
    if (problem_action != nullptr)
        return;
    // Only the pointer is kept, so the action text must outlive the report; the reason is
    // formatted at once, cut at 159 characters.
    problem_action = failed_action;
    problem_file = file;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem_reason, sizeof problem_reason, format, arguments);
    va_end(arguments);
}

void note_write_problem(const char* incomplete_output) {
    // Copied before any other library call can change errno.
    const int error = errno;
    const char* reason = error != 0 ? std::strerror(error) : "the write failed";
    if (incomplete_output != nullptr)
        note_build_problem(ProblemFile::output, "write", "%s; %s is now incomplete", reason, incomplete_output);
    else
        note_build_problem(ProblemFile::output, "write", "%s", reason);
}

bool build_problem_noted() {
    return problem_action != nullptr;
}

void report_build_problem(const char* source_name, const char* output_name) {
    if (problem_action == nullptr)
        return;
    std::fprintf(stderr, "glazemix: %s: couldn't %s: %s.\n",
                 problem_file == ProblemFile::source ? source_name : output_name, problem_action, problem_reason);
    problem_action = nullptr;
}
