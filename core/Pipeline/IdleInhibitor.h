#pragma once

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

}  // namespace vanto
