// Powering the computer off at the end of a conversion run.
#pragma once

#include <functional>
#include <string>

namespace reelsmith::platform {

// The call that powers the machine off. Returns true when the request was
// accepted. The default asks the system's login manager ("systemctl
// poweroff", which goes through logind and its permission checks).
using PowerOffFunction = std::function<bool()>;

// Powers the machine off through the installed call.
bool PowerOff();

// Replaces the power-off call (tests install a recorder here) and returns the
// previous one. Passing an empty function restores the default.
PowerOffFunction SetPowerOffFunction(PowerOffFunction function);

}  // namespace reelsmith::platform
