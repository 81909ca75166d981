/*
 * Maps the gesture enumerations to and from their titles, makes random UUID strings, and converts
 * enumerations and bindings to and from JSON. Each enumeration has one title table indexed by
 * enumerator value, so titleAt and enumFromTitle read the same array in both directions. The JSON
 * converters store those titles, and a binding's object nests its three enumerations through these
 * same overloads.
 */
#include "Configuration/GestureBinding.h"

#include <random>

#include "Configuration/EnumTitles.h"
#include "Configuration/JsonFields.h"

namespace vanto {
namespace {

// Positions must follow the declaration order of GestureAction, because a title is found by
// casting the enumerator to an index; reordering or inserting an enumerator shifts every later
// title, and stored files would then read back as different actions.
constexpr std::array<std::string_view, 16> kGestureActionTitles = {
    "Point & Glide Cursor", "Left Click",       "Double Click",     "Right Click",
    "Drag and Drop",        "Scroll",           "Zoom In / Out",    "Mission Control",
    "Show Desktop",         "Previous Space",   "Next Space",       "Next Application",
    "Previous Application", "Toggle App Switcher", "Pause / Resume", "No Action"};

// The same index rule holds for GestureType: the fifteen entries line up with the fifteen
// enumerators, so openPalmsPause at index 14 gets "Open Palms Hold".
constexpr std::array<std::string_view, 15> kGestureTypeTitles = {
    "Index Pointing",          "Thumb-Index Pinch",       "Pinch & Drag",
    "Thumb-Middle Pinch",      "Thumb-Middle Zoom",       "Double Pinch",
    "Two-Finger Scroll",       "Three-Finger Swipe Up",   "Three-Finger Swipe Down",
    "Three-Finger Swipe Left", "Three-Finger Swipe Right", "Four-Finger Swipe Left",
    "Four-Finger Swipe Right", "Two-Hand Zoom",           "Open Palms Hold"};

constexpr std::array<std::string_view, 6> kGestureCategoryTitles = {
    "Cursor & Clicks", "Scrolling", "Space Navigation", "App Switching", "Two-Hand Controls", "Safety Controls"};

}  // namespace

std::string_view title(GestureAction action) { return detail::titleAt(kGestureActionTitles, action); }
std::string_view title(GestureType type) { return detail::titleAt(kGestureTypeTitles, type); }
std::string_view title(GestureCategory category) { return detail::titleAt(kGestureCategoryTitles, category); }

std::optional<GestureAction> gestureActionFromString(std::string_view text) {
    return detail::enumFromTitle<GestureAction>(kGestureActionTitles, text);
}
std::optional<GestureType> gestureTypeFromString(std::string_view text) {
    return detail::enumFromTitle<GestureType>(kGestureTypeTitles, text);
}
std::optional<GestureCategory> gestureCategoryFromString(std::string_view text) {
    return detail::enumFromTitle<GestureCategory>(kGestureCategoryTitles, text);
}

std::string makeUuidString() {
    // Each thread gets its own generator, seeded once from eight random_device draws on that
    // thread's first call, so threads do not share generator state.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::array<unsigned char, 16> bytes{};
    // Two 64-bit draws fill the 16 bytes, with the lowest byte of each word first.
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = generator();
        for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    // For example, a byte 0xAB here becomes 0x4B, and a byte 0xFF at index 8 becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give digit groups of 8-4-4-4-12: 32 digits plus 4
        // dashes, which is the 36 reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHexDigits[bytes[i] >> 4]);
        text.push_back(kHexDigits[bytes[i] & 0x0F]);
    }
    return text;
}

void to_json(nlohmann::json& json, GestureAction action) { json = std::string(title(action)); }
void from_json(const nlohmann::json& json, GestureAction& action) {
    action = json_fields::enumFromJson<GestureAction>(json, gestureActionFromString, "gesture action");
}
void to_json(nlohmann::json& json, GestureType type) { json = std::string(title(type)); }
void from_json(const nlohmann::json& json, GestureType& type) {
    type = json_fields::enumFromJson<GestureType>(json, gestureTypeFromString, "gesture type");
}
void to_json(nlohmann::json& json, GestureCategory category) { json = std::string(title(category)); }
void from_json(const nlohmann::json& json, GestureCategory& category) {
    category = json_fields::enumFromJson<GestureCategory>(json, gestureCategoryFromString, "gesture category");
}

void to_json(nlohmann::json& json, const GestureBinding& binding) {
    json = nlohmann::json{{"id", binding.id},
                          {"gestureType", binding.gestureType},
                          {"category", binding.category},
                          {"action", binding.action},
                          {"isEnabled", binding.isEnabled},
                          {"cooldownMs", binding.cooldownMs}};
}

void from_json(const nlohmann::json& json, GestureBinding& binding) {
    using namespace json_fields;
    // The whole binding is built before it is assigned, so a missing or mistyped field throws and
    // leaves the caller's binding unchanged. Fields are read in declaration order, starting with
    // id, so the exception comes from the first bad field in that order.
    binding = GestureBinding{
        .id = requireString(json, "id"),
        .gestureType = require(json, "gestureType").get<GestureType>(),
        .category = require(json, "category").get<GestureCategory>(),
        .action = require(json, "action").get<GestureAction>(),
        .isEnabled = requireBool(json, "isEnabled"),
        .cooldownMs = requireInt(json, "cooldownMs"),
    };
}

}  // namespace vanto
