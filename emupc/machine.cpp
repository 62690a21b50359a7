// Power-on state for tests.
#include "emupc/access_trace.h"
#include "emupc/emupc_testing.h"
#include "emupc/machine.h"

namespace emupc {

void reset() {
    screen_power_on();
    power_on_adapter();
    keyboard_power_on(KeySource::ended);
    stop_recording();
    clear_recording();
}

}  // namespace emupc
