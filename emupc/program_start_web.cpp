// The emulated PC's start-up in a web page. The page's worker runs a program through
// run_program in place of main: a browser has no process start to name the program and
// to run the start-up after the C++ library's static objects are made, and a main that
// has waited (returned to the browser and come back) returns to nobody who would end
// the process with its status, so exit is called here.
#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "emupc/machine.h"

// The program's main(int, char**), by its symbol: C++ gives main no name to call.
extern "C" int program_main(int argc, char** argv) __asm__("main");

extern "C" EMSCRIPTEN_KEEPALIVE int run_program(int argc, char** argv) {
    program_invocation_name = argv[0];
    const char* slash = std::strrchr(argv[0], '/');
    program_invocation_short_name = slash ? const_cast<char*>(slash + 1) : argv[0];
    emupc::start_up();
    std::exit(program_main(argc, argv));
}
