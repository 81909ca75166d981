#pragma once

#include <memory>

#include "Pipeline/IdleInhibitor.h"

namespace vanto {

/// The desktop's screen-saver service on the session bus (org.freedesktop.ScreenSaver); when
/// there is no session bus or no such service, inhibiting does nothing and reports false.
std::unique_ptr<IdleInhibitor> makeDesktopIdleInhibitor();

}  // namespace vanto
