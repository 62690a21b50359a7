// Why a build computed nothing: noted while the graphics screen is up, told on
// standard error once the text screen is back.
#pragma once

// Keeps the first problem: what could not be done ("read palette") and why.
void note_build_problem(const char* failed_action, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
bool build_problem_noted();
// Prints "Couldn't <failed action> <source name>: <why>." on standard error and
// forgets the problem.
void report_build_problem(const char* source_name);
