#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

namespace vanto {

/// The opt-in debug log: one time-stamped line per message, appended to
/// `<state folder>/vanto-debug.log` on the "com.vanto.debuglog" queue.
/// The switch is read once per process: VANTO_DEBUG=1, else the user-defaults
/// boolean "com.vanto.debugLog".
class DebugLog {
public:
    /// Largest file size appended to; a write that finds the file bigger starts a new one.
    static constexpr std::uintmax_t kMaxFileSizeBytes = 1'000'000;
    static constexpr const char* kUserDefaultsKey = "com.vanto.debugLog";
    static constexpr const char* kEnvironmentVariable = "VANTO_DEBUG";

    static bool isEnabled();

    /// Logs the message that `makeMessage()` returns; the callable runs only when the switch is on.
    template <typename MakeMessage>
        requires std::is_invocable_r_v<std::string, MakeMessage>
    static void log(MakeMessage&& makeMessage) {
        if (!isEnabled()) return;
        write(std::forward<MakeMessage>(makeMessage)());
    }

    /// A failure the person needs to hear of even with the log switched off: one line
    /// "vanto: <message>" on standard error, and the message in the log when it is on. Callers
    /// report each distinct failure once, not on every retry.
    static void report(const std::string& message);

    /// The log file's current location.
    static std::filesystem::path fileURL();

    /// "2025-03-14T09:26:53Z": UTC, whole seconds.
    static std::string iso8601Timestamp();

    // Test hooks: forget the computed switch, wait for queued writes.
    static void resetSwitchForTesting();
    static void waitForPendingWrites();

private:
    static void write(std::string message);
};

}  // namespace vanto
