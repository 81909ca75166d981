#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Strict readers of stored JSON objects: a required key that is missing, null or of
// another JSON type throws std::invalid_argument (a boolean is never a number, a
// fractional number never an integer).
namespace vanto::json_fields {

const nlohmann::json& require(const nlohmann::json& object, const char* key);
bool requireBool(const nlohmann::json& object, const char* key);
double requireDouble(const nlohmann::json& object, const char* key);
int requireInt(const nlohmann::json& object, const char* key);
/// None when the key is missing or null; otherwise an integer or a throw.
std::optional<int> optionalInt(const nlohmann::json& object, const char* key);
std::string requireString(const nlohmann::json& object, const char* key);

/// Reads a stored title through `fromString`; throws when it is no string or matches nothing.
template <typename Enum, typename FromString>
Enum enumFromJson(const nlohmann::json& value, FromString fromString, const char* what) {
    if (!value.is_string()) throw std::invalid_argument(std::string(what) + " must be a string");
    const auto decoded = fromString(value.template get_ref<const std::string&>());
    if (!decoded) throw std::invalid_argument(std::string("unknown ") + what);
    return *decoded;
}

}  // namespace vanto::json_fields
