/*
 * Computes the log switch once under a mutex, from the environment variable and then user
 * defaults, and appends time-stamped lines on a serial background queue; report writes to standard
 * error whatever the switch says, and also logs.
 */
#include "Utilities/DebugLog.h"

#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

#include "Utilities/Paths.h"
#include "Utilities/SerialQueue.h"
#include "Utilities/UserDefaults.h"

namespace vanto {
namespace {

std::mutex switchMutex;
std::optional<bool> computedSwitch;

SerialQueue& logQueue() {
    static SerialQueue queue("com.vanto.debuglog", QualityOfService::utility);
    return queue;
}

void appendLine(const std::string& line) {
    const std::filesystem::path file = DebugLog::fileURL();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    // A missing file sets the error and removes nothing; a file over the limit is deleted so this
    // append starts a new one, which can itself end one line past the limit.
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > DebugLog::kMaxFileSizeBytes) std::filesystem::remove(file, error);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return;  // the line is dropped
    out << line;
}

}  // namespace

bool DebugLog::isEnabled() {
    std::lock_guard lock(switchMutex);
    if (!computedSwitch) {
        const char* variable = std::getenv(kEnvironmentVariable);
        // Only the exact value "1" counts; any other value falls back to user defaults.
        if (variable != nullptr && std::string(variable) == "1") {
            computedSwitch = true;
        } else {
            computedSwitch = UserDefaults::standard().boolean(kUserDefaultsKey).value_or(false);
        }
    }
    return *computedSwitch;
}

void DebugLog::report(const std::string& message) {
    // One write call per line, so that lines of different threads do not interleave.
    const std::string line = "vanto: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // log runs the callable before returning, so capturing message by reference holds.
    log([&] { return message; });
}

std::filesystem::path DebugLog::fileURL() { return paths::stateDirectory() / "vanto-debug.log"; }

std::string DebugLog::iso8601Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    // Only digits and fixed separators: the result does not depend on the locale.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

void DebugLog::write(std::string message) {
    std::string line = iso8601Timestamp() + " " + message + "\n";
    // The time stamp is taken at call time, not when the queue gets to the line.
    logQueue().async([line = std::move(line)] { appendLine(line); });
}

void DebugLog::resetSwitchForTesting() {
    std::lock_guard lock(switchMutex);
    computedSwitch.reset();
}

void DebugLog::waitForPendingWrites() { logQueue().drain(); }

}  // namespace vanto
