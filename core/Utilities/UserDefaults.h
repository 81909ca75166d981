#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vanto {

/// The user's key-value preferences: one JSON object in the file
/// `<config folder>/defaults.json`. Values are read from memory and every change
/// rewrites the file atomically. Safe to use from any thread.
///
/// A file that cannot be read (not a JSON object) counts as empty, and so does a value that its
/// reader cannot use: before the first write replaces such a file, it is copied beside itself
/// as `<file>.unreadable` (the newest one is kept) and the debug log says so, so that a
/// hand-edited file with a typo is not lost.
class UserDefaults {
public:
    /// The process-wide store at `paths::configDirectory()/defaults.json`.
    static UserDefaults& standard();

    explicit UserDefaults(std::filesystem::path file);

    const std::filesystem::path& filePath() const { return file_; }

    /// Points the store at another file and reads it (tests use a temporary folder).
    void setFilePath(std::filesystem::path file);
    /// Forgets what is in memory and reads the file again.
    void reload();

    bool contains(const std::string& key) const;
    /// The stored value, of whatever JSON type.
    std::optional<nlohmann::json> value(const std::string& key) const;
    /// A boolean value; none when absent or not a boolean.
    std::optional<bool> boolean(const std::string& key) const;
    /// A number (integer or floating point); none when absent or not a number.
    std::optional<double> number(const std::string& key) const;
    /// A string; none when absent or not a string.
    std::optional<std::string> string(const std::string& key) const;
    /// A byte string (stored as a JSON string); none when absent or not a string.
    std::optional<std::string> data(const std::string& key) const;

    /// Stores the value and writes the file. Returns false when the file could not be written:
    /// the value stays in memory, and the failure (the file and the system's reason) is reported
    /// on standard error and in the debug log, once until the failure changes or a write succeeds.
    bool set(const std::string& key, nlohmann::json value);
    bool setData(const std::string& key, const std::string& bytes);
    bool remove(const std::string& key);

    /// Where an unreadable file is kept: `<file>.unreadable`.
    std::filesystem::path unreadableCopyPath() const;
    /// A reader found a stored value it cannot use (`what` names it for the log): the file as it
    /// is now is kept before the next write replaces it.
    void keepFileBeforeNextWrite(const std::string& what);

private:
    void readLocked();
    std::filesystem::path unreadableCopyPathLocked() const;
    /// Writes the file, first keeping the unreadable one when asked. Returns whether the file
    /// was written, and in `kept` what was kept (empty when nothing) or in `failure` why not.
    bool writeLocked(std::string& kept, std::string& failure);
    bool change(const std::function<bool()>& edit);

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
    std::string unreadable_;  // what the file holds that cannot be read; empty when nothing
    std::string reportedFailure_;  // the last write failure reported; empty after a write succeeds
};

}  // namespace vanto
