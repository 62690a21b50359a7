/*
 * Checks a run's extra outputs for clashes and writability, and writes each one by a shared path.
 * The text and picture writers differ only in the callable that fills the open file; its result
 * decides between commit and discard, and the errno of the failure goes into the message about the
 * outcome.
 */
#include "judging/judging_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/output_check.h"
#include "files/output_file.h"
#include "judging/report_picture.h"

bool extra_outputs_usable(const char* program, const RunOutputs& outputs) {
    for (std::size_t k = 0; k < outputs.extra.size(); ++k) {
        const char* name = outputs.extra[k];
        if (name == nullptr)
            continue;
        const char* clash = nullptr;
        if (names_one_file(name, outputs.palette))
            clash = "the palette";
        else if (outputs.output != nullptr && names_one_file(name, outputs.output))
            clash = "the output";
        // Only earlier extras are compared, so each pair is met once: the first and third clash
        // when k is 2, and the third is the one named.
        for (std::size_t other = 0; other < k && clash == nullptr; ++other)
            if (outputs.extra[other] != nullptr && names_one_file(name, outputs.extra[other]))
                clash = "another file of the run";
        if (clash != nullptr) {
            std::fprintf(stderr, "%s: %s: couldn't write: it is also %s.\n", program, name, clash);
            return false;
        }
        if (const int error = output_check_error(name); error != 0) {
            std::fprintf(stderr, "%s: %s: couldn't write: %s.\n", program, name, std::strerror(error));
            return false;
        }
    }
    return true;
}

// Opens `name`, lets `write` fill it and commits it; false after telling why not.
template <typename Write>
static bool write_output(const char* program, const char* name, Write write) {
    // Keeps an errno from before this call from being given as the reason when a failure sets
    // none.
    errno = 0;
    std::FILE* file = open_output_file(name);
    bool written = file != nullptr && write(file);
    // Saved before the discard, whose own calls may change errno.
    int error = errno;
    if (file != nullptr && !written)
        discard_output_file();
    if (file != nullptr && written && !commit_output_file()) {
        written = false;
        error = errno;
    }
    tell_output_outcome(program, name, written, error);
    return written;
}

bool write_text_output(const char* program, const char* name, const std::string& text) {
    // Empty text counts as written, as 0 bytes are asked for and 0 returned.
    return write_output(program, name, [&](std::FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); });
}

bool write_picture_output(const char* program, const char* name, const std::vector<double>& errors, int rows, int columns) {
    return write_output(program, name, [&](std::FILE* file) { return write_error_picture(file, errors, rows, columns); });
}
