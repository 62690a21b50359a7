// Every access of the program, in order: kept in memory while a test records,
// written one a line to the VGA_TRACE file while it is open. The file is
// block-buffered and written out when the process exits (run_end.cpp); the first
// failed write is remembered for the report then.
#include "emupc/access_trace.h"

#include "emupc/emupc_testing.h"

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

void note_access(AccessKind kind, std::uint16_t port, std::uint16_t value) {
    const Access access{kind, port, value};
    if (recording) recorded.push_back(access);
    if (trace_file) {
        char line[32];
        const int length = format_trace_line(access, line, sizeof line);
        line[length] = '\n';
        const auto size = static_cast<std::size_t>(length) + 1;
        if (std::fwrite(line, 1, size, trace_file) != size && trace_error == 0) trace_error = errno;
    }
}

bool close_trace_file() {
    if (!trace_file) return true;
    if (std::fclose(trace_file) != 0 && trace_error == 0) trace_error = errno;
    trace_file = nullptr;
    update_observed();
    if (trace_error == 0) return true;
    std::fprintf(stderr, "%s: VGA_TRACE: couldn't write '%s': %s.\n", program_invocation_short_name, trace_path.c_str(),
                 std::strerror(trace_error));
    return false;
}

bool open_trace_file(const char* path) {
    trace_file = std::fopen(path, "w");
    if (!trace_file) return false;
    static constexpr std::size_t trace_buffer_size = 1 << 16;
    std::setvbuf(trace_file, nullptr, _IOFBF, trace_buffer_size);
    trace_path = path;
    trace_error = 0;
    update_observed();
    return true;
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
