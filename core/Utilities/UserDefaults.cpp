#include "Utilities/UserDefaults.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "Utilities/DebugLog.h"
#include "Utilities/Paths.h"

namespace vanto {

UserDefaults& UserDefaults::standard() {
    // Built on the first call and shared by every later caller.
    static UserDefaults instance(paths::configDirectory() / "defaults.json");
    return instance;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    readLocked();
}

void UserDefaults::setFilePath(std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    readLocked();
}

void UserDefaults::reload() {
    std::lock_guard lock(mutex_);
    readLocked();
}

void UserDefaults::readLocked() {
    // Reset first, so a missing file yields an empty object and clears any earlier unreadable
    // mark.
    values_ = nlohmann::json::object();
    unreadable_.clear();
    std::ifstream in(file_, std::ios::binary);
    // A missing file is simply empty and is not marked, so nothing is kept later.
    if (!in) return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // An unreadable or foreign file counts as empty; it is kept aside before the next write.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) values_ = std::move(parsed);
    else if (text.find_first_not_of(" \t\r\n") != std::string::npos) unreadable_ = "preferences file";
}

std::filesystem::path UserDefaults::unreadableCopyPath() const {
    std::lock_guard lock(mutex_);
    return unreadableCopyPathLocked();
}

std::filesystem::path UserDefaults::unreadableCopyPathLocked() const {
    // += appends to the file name: "defaults.json" gives "defaults.json.unreadable".
    return std::filesystem::path(file_) += ".unreadable";
}

void UserDefaults::keepFileBeforeNextWrite(const std::string& what) {
    std::lock_guard lock(mutex_);
    // The first reason recorded wins until a successful write clears it.
    if (unreadable_.empty()) unreadable_ = what;
}

bool UserDefaults::writeLocked(std::string& kept, std::string& failure) {
    std::error_code error;
    if (!unreadable_.empty()) {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream old;
        old << in.rdbuf();
        // Without a copy the write would lose the file for good: it waits for a later write.
        if (in && !paths::writeFileAtomically(unreadableCopyPathLocked(), old.str(), &error)) {
            failure = "cannot keep the unreadable " + unreadable_ + " as " + unreadableCopyPathLocked().string() +
                      ", so " + file_.string() + " is not saved: " + error.message();
            return false;
        }
    }
    // Two-space indentation; the replace handler keeps invalid UTF-8 in stored strings from
    // throwing during the dump.
    const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!paths::writeFileAtomically(file_, text, &error)) {
        failure = "cannot save " + file_.string() + ": " + error.message();
        return false;
    }
    // The mark is cleared only after the copy and the write both succeed, so a failed save tries
    // the copy again next time.
    kept = std::exchange(unreadable_, {});
    return true;
}

bool UserDefaults::change(const std::function<bool()>& edit) {
    std::string kept;
    std::string failure;
    bool written = true;
    bool newFailure = false;
    {
        std::lock_guard lock(mutex_);
        // An edit returning false, such as removing an absent key, skips the write, and change
        // reports true.
        if (edit()) {
            written = writeLocked(kept, failure);
            // A failure is reported once, not again for every slider step that meets it.
            newFailure = !written && failure != reportedFailure_;
            reportedFailure_ = written ? std::string() : failure;
        }
    }
    // Logged outside the lock: the log's switch is itself a preference.
    if (newFailure) DebugLog::report("Preferences: " + failure + "; the change applies until Vanto quits");
    if (!kept.empty()) {
        // unreadableCopyPath takes the lock again, which is why this runs after the locked block.
        DebugLog::log([&] {
            return "Preferences: the unreadable " + kept + " was kept as " + unreadableCopyPath().string() +
                   " before it was replaced";
        });
    }
    return written;
}

bool UserDefaults::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

std::optional<nlohmann::json> UserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_number()) return std::nullopt;
    // get<double> converts stored integers too, so 3 is returned as 3.0.
    return stored->get<double>();
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

// Byte strings are stored as JSON strings, so data reads exactly what string reads.
std::optional<std::string> UserDefaults::data(const std::string& key) const { return string(key); }

bool UserDefaults::set(const std::string& key, nlohmann::json value) {
    return change([&] {
        // Inserts or replaces the key; the edit runs under change's lock.
        values_[key] = std::move(value);
        return true;
    });
}

bool UserDefaults::setData(const std::string& key, const std::string& bytes) { return set(key, bytes); }

bool UserDefaults::remove(const std::string& key) {
    // erase returns the number of removed keys, so an absent key makes the edit report no change
    // and nothing is written.
    return change([&] { return values_.erase(key) > 0; });
}

}  // namespace vanto
