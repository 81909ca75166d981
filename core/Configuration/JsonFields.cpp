/*
 * Reads required and optional fields from a JSON object with strict type checks, throwing
 * std::invalid_argument with a message that names the key. require is the common lookup: it
 * demands an object and treats an absent key and a null value alike as missing, and the typed
 * readers build on it.
 */
#include "Configuration/JsonFields.h"

#include <limits>

namespace vanto::json_fields {
namespace {

// Unsigned is checked first because a non-negative number may be held unsigned, and a value above
// the int64 range would wrap if read as signed. So 3000000000 fails as out of range, -5 returns
// -5, and 1.5 or a string fails as not an integer.
int toInt(const nlohmann::json& value, const char* key) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            throw std::invalid_argument(std::string(key) + " is out of range");
        }
        return static_cast<int>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            throw std::invalid_argument(std::string(key) + " is out of range");
        }
        return static_cast<int>(number);
    }
    throw std::invalid_argument(std::string(key) + " must be an integer");
}

}  // namespace

const nlohmann::json& require(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) throw std::invalid_argument(std::string("object expected for ") + key);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw std::invalid_argument(std::string("missing ") + key);
    return *it;
}

bool requireBool(const nlohmann::json& object, const char* key) {
    const auto& value = require(object, key);
    if (!value.is_boolean()) throw std::invalid_argument(std::string(key) + " must be a boolean");
    return value.get<bool>();
}

double requireDouble(const nlohmann::json& object, const char* key) {
    const auto& value = require(object, key);
    if (!value.is_number()) throw std::invalid_argument(std::string(key) + " must be a number");
    return value.get<double>();
}

int requireInt(const nlohmann::json& object, const char* key) { return toInt(require(object, key), key); }

// An absent or null key gives none, but a present value of the wrong type or out of range still
// throws.
std::optional<int> optionalInt(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) throw std::invalid_argument(std::string("object expected for ") + key);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return toInt(*it, key);
}

std::string requireString(const nlohmann::json& object, const char* key) {
    const auto& value = require(object, key);
    if (!value.is_string()) throw std::invalid_argument(std::string(key) + " must be a string");
    return value.get<std::string>();
}

}  // namespace vanto::json_fields
