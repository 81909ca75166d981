#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Utilities/DebugLog.h"
#include "support/TemporaryDirectory.h"

namespace vanto::testing {

/// Switches the debug log on (VANTO_DEBUG=1) for the lifetime of the object and points it at a
/// temporary state folder.
class DebugLogCapture {
public:
    DebugLogCapture() { DebugLog::resetSwitchForTesting(); }
    ~DebugLogCapture() {
        DebugLog::waitForPendingWrites();  // before the state folder goes away
        DebugLog::resetSwitchForTesting();
    }
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

    /// The lines written since the last call, without their time stamps.
    std::vector<std::string> takeLines() {
        DebugLog::waitForPendingWrites();
        std::vector<std::string> lines;
        std::ifstream in(DebugLog::fileURL());
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
        std::filesystem::remove(DebugLog::fileURL());
        return lines;
    }

private:
    TemporaryDirectory state_;
    ScopedEnvironment stateHome_{"XDG_STATE_HOME", state_.path().c_str()};
    ScopedEnvironment switch_{DebugLog::kEnvironmentVariable, "1"};
};

}  // namespace vanto::testing
