// The files a judgement goes to beside a program's own output: the report and its
// picture (and glazemix's suggested palette), each checked before the run writes
// anything and written, replacing an old file only by a whole new one, after the
// program's output. Every problem is one line on standard error, "program: file: ...".
#pragma once

#include <string>
#include <vector>

// The outputs of a run, by name; those not asked for are nullptr.
struct RunOutputs {
    const char* palette;                  // read, never written
    const char* output;                   // the program's own output
    std::vector<const char*> extra;       // report, picture, ...
};

// true when every extra output can be written and none is the palette, the output or
// another extra output; else false after telling why.
bool extra_outputs_usable(const char* program, const RunOutputs& outputs);

// Writes `text`, or the picture of `errors` (rows x columns) to `name`; false after
// telling why not.
bool write_text_output(const char* program, const char* name, const std::string& text);
bool write_picture_output(const char* program, const char* name, const std::vector<double>& errors, int rows, int columns);
