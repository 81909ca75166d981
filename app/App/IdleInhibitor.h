#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vanto {

/// Keeps the desktop from blanking the screen or idling while tracking runs.
class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;
    /// Asks the desktop to stay awake; returns whether it agreed.
    virtual bool inhibit(const std::string& reason) = 0;
    /// Ends the inhibition taken by `inhibit`; nothing when none is held.
    virtual void release() = 0;
};

/// The desktop's screen-saver service on the session bus (org.freedesktop.ScreenSaver); when
/// there is no session bus or no such service, inhibiting does nothing and reports false.
std::unique_ptr<IdleInhibitor> makeDesktopIdleInhibitor();

}  // namespace vanto
