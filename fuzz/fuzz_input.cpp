/*
 * Gives the fuzz targets bytes as a stream, ends the process when a check fails, and runs a report
 * while descriptor 2 points at /dev/null.
 */
#include "fuzz_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

std::FILE* stream_over(const std::uint8_t* data, std::size_t size) {
    // fmemopen takes no empty buffer.
    if (size == 0)
        return std::fopen("/dev/null", "r");
    return fmemopen(const_cast<std::uint8_t*>(data), size, "r");
}

void fuzz_check(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void report_quietly(void (*report)()) {
    static const int nowhere = open("/dev/null", O_WRONLY);
    static const int real_stderr = dup(STDERR_FILENO);
    std::fflush(stderr);
    dup2(nowhere, STDERR_FILENO);
    report();
    // Text still buffered has to leave before descriptor 2 is restored.
    std::fflush(stderr);
    dup2(real_stderr, STDERR_FILENO);
}
