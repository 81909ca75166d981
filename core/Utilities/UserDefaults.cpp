#include "Utilities/UserDefaults.h"

#include <fstream>
#include <sstream>

#include "Utilities/Paths.h"

namespace vanto {

UserDefaults& UserDefaults::standard() {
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
    values_ = nlohmann::json::object();
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    // An unreadable or foreign file counts as empty; it is replaced on the next write.
    nlohmann::json parsed = nlohmann::json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) values_ = std::move(parsed);
}

bool UserDefaults::writeLocked() const {
    const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return paths::writeFileAtomically(file_, text);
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
    return stored->get<double>();
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

std::optional<std::string> UserDefaults::data(const std::string& key) const { return string(key); }

bool UserDefaults::set(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    return writeLocked();
}

bool UserDefaults::setData(const std::string& key, const std::string& bytes) { return set(key, bytes); }

bool UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0) return true;
    return writeLocked();
}

}  // namespace vanto
