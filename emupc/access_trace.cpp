// Every access of the program, in order: kept in memory while a test records,
// written one a line to the VGA_TRACE file while it is open. The file is
// block-buffered and flushed when the process exits.
#include "emupc/access_trace.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace emupc {

constinit bool access_observed = false;

static constinit bool recording = false;
static constinit std::vector<Access> recorded{};
static constinit std::FILE* trace_file = nullptr;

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
        std::fwrite(line, 1, static_cast<std::size_t>(length) + 1, trace_file);
    }
}

static void close_trace_file() {
    if (!trace_file) return;
    std::fclose(trace_file);
    trace_file = nullptr;
    update_observed();
}

bool open_trace_file(const char* path) {
    trace_file = std::fopen(path, "w");
    if (!trace_file) return false;
    static constexpr std::size_t trace_buffer_size = 1 << 16;
    std::setvbuf(trace_file, nullptr, _IOFBF, trace_buffer_size);
    std::atexit(close_trace_file);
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
