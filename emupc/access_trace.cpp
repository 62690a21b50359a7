// Every access of the program, in order: kept in memory while a test records,
// written one a line to the VGA_TRACE file while it is open. The file is
// block-buffered and written out when the process exits (run_end.cpp); the first
// failed write is remembered for the report then.
#include "emupc/access_trace.h"

#include "emupc/emupc_testing.h"
#include "emupc/program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace emupc {

constinit bool access_observed = false;

static constinit bool recording = false;
static constinit std::vector<Access> recorded{};
static constinit std::FILE* trace_file = nullptr;
static constinit std::string trace_path{};
static constinit int trace_error = 0;  // errno of the first failed write
// The trace file is opened at start-up but emptied only when the trace begins, at the
// first access or the end of a run without one, so that a program can still refuse it
// untouched (abandon_trace_file). created_trace_file: the file the opening made, with its
// links followed; empty when it was there before.
static constinit bool trace_begun = false;
static constinit std::string created_trace_file{};

static void update_observed() { access_observed = recording || trace_file != nullptr; }

static int format_trace_line(const Access& access, char* line, std::size_t size) {
    switch (access.kind) {
    case AccessKind::out_byte: return std::snprintf(line, size, "out %03X %02X", access.port, access.value);
    case AccessKind::out_word: return std::snprintf(line, size, "outw %03X %04X", access.port, access.value);
    case AccessKind::in_byte: return std::snprintf(line, size, "in %03X %02X", access.port, access.value);
    case AccessKind::bios_get: return std::snprintf(line, size, "bios get %02X", access.value);
    case AccessKind::bios_set: return std::snprintf(line, size, "bios set %02X", access.value);
    case AccessKind::key_check: return std::snprintf(line, size, "key check %02X", access.value);
    case AccessKind::key_read: return std::snprintf(line, size, "key read %02X", access.value);
    }
    return std::snprintf(line, size, "?");
}

// Empties the trace file, where it is a regular file, before the first line goes to it.
static void begin_trace() {
    trace_begun = true;
    struct stat file {};
    if (fstat(fileno(trace_file), &file) == 0 && S_ISREG(file.st_mode) && ftruncate(fileno(trace_file), 0) != 0 &&
        trace_error == 0)
        trace_error = errno;
}

void note_access(AccessKind kind, std::uint16_t port, std::uint16_t value) {
    const Access access{kind, port, value};
    if (recording) recorded.push_back(access);
    if (trace_file) {
        if (!trace_begun) begin_trace();
        char line[32];
        const int length = format_trace_line(access, line, sizeof line);
        line[length] = '\n';
        const auto size = static_cast<std::size_t>(length) + 1;
        if (std::fwrite(line, 1, size, trace_file) != size && trace_error == 0) trace_error = errno;
    }
}

bool close_trace_file() {
    if (!trace_file) return true;
    if (!trace_begun) begin_trace();
    if (std::fclose(trace_file) != 0 && trace_error == 0) trace_error = errno;
    trace_file = nullptr;
    update_observed();
    if (trace_error == 0) return true;
    std::fprintf(stderr, "%s: VGA_TRACE: couldn't write '%s': %s.\n", program_invocation_short_name, trace_path.c_str(),
                 std::strerror(trace_error));
    return false;
}

bool open_trace_file(const char* path) {
    // Opened without being emptied; made when it is not there.
    int descriptor = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    created_trace_file.clear();
    if (descriptor < 0 && errno == ENOENT) {
        descriptor = open(path, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (descriptor >= 0) created_trace_file = name_with_links_followed(path);
    }
    trace_file = descriptor >= 0 ? fdopen(descriptor, "w") : nullptr;
    if (!trace_file) {
        if (descriptor >= 0) close(descriptor);
        return false;
    }
    static constexpr std::size_t trace_buffer_size = 1 << 16;
    std::setvbuf(trace_file, nullptr, _IOFBF, trace_buffer_size);
    trace_path = path;
    trace_error = 0;
    trace_begun = false;
    update_observed();
    return true;
}

bool trace_file_is(const struct stat* file) {
    struct stat trace {};
    return trace_file && fstat(fileno(trace_file), &trace) == 0 && trace.st_dev == file->st_dev &&
           trace.st_ino == file->st_ino;
}

const char* trace_file_name() { return trace_path.c_str(); }

void abandon_trace_file() {
    if (!trace_file || trace_begun) return;
    // Nothing of the trace is written: its buffer is dropped with the descriptor.
    close(fileno(trace_file));
    trace_file = nullptr;
    update_observed();
    if (!created_trace_file.empty()) unlink(created_trace_file.c_str());
}

void start_recording() {
    recording = true;
    update_observed();
}

void stop_recording() {
    recording = false;
    update_observed();
}

const std::vector<Access>& recorded_accesses() { return recorded; }

void clear_recording() { recorded.clear(); }

std::string trace_line(const Access& access) {
    char line[32];
    format_trace_line(access, line, sizeof line);
    return line;
}

}  // namespace emupc
