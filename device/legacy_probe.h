#pragma once

namespace hlv {

// Whether any USB device present on this machine is a controller that still
// runs legacy firmware (see IsLegacyControllerId).
bool AnyLegacyControllerPresent();

}  // namespace hlv
