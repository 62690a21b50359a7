// The emulated PC's start-up, before main. Only the programs link this file (the
// emupc_program library): tools and test binaries that link the emulated PC are not
// touched by the VGA_* settings, and tests start from emupc::reset().
#include "emupc/machine.h"

[[gnu::constructor]] static void start_emulated_pc() { emupc::start_up(); }
