// What the fuzz targets share: the input as a read-only stream, checks that end the run
// with a report, and the readers' problem notes told where nobody sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The entry point each target defines; libFuzzer, or the corpus driver, calls it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A stream that reads `size` bytes of `data` and then ends.
std::FILE* stream_over(const std::uint8_t* data, std::size_t size);

// Aborts with `what` on standard error unless `holds`: a finding for the fuzzer.
void fuzz_check(bool holds, const char* what);

// Runs `report` with standard error sent to /dev/null, so that a reader's message is
// formatted and its note forgotten as in a real run, at no cost of output.
void report_quietly(void (*report)());
