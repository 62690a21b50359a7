// Why a build computed or wrote nothing: noted while the graphics screen is up, told on
// standard error once the text screen is back.
#pragma once

// What could not be done with a palette that is refused.
constexpr char reading_the_palette[] = "read the palette";

// The file a problem is about, named in its message.
enum class ProblemFile { source, output };

// Keeps the first problem: which file, what could not be done with it ("read the
// palette") and why.
void note_build_problem(ProblemFile file, const char* failed_action, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// A write to the output file (or its flush or close) failed: notes why, from errno, and
// that the file `incomplete_output` is now incomplete when it is given.
void note_write_problem(const char* incomplete_output = nullptr);
bool build_problem_noted();
// Prints "glazemix: <file name>: couldn't <failed action>: <why>." on standard error
// and forgets the problem.
void report_build_problem(const char* source_name, const char* output_name);
