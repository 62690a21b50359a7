// The environment as the emulated PC reads it.
#pragma once

namespace emupc {

// The value of the environment variable `name`; nullptr when it is unset or empty
// (an empty setting counts as unset).
const char* setting(const char* name);

}  // namespace emupc
