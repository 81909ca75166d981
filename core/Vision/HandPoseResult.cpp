/*
 * Maps tracking states to display titles and back, builds per-frame results, and converts results
 * and vision settings to and from JSON. The titles are also the encoded form of TrackingState, so
 * their order must follow the enum. Decoders check value types explicitly before reading and throw
 * std::invalid_argument on a mismatch; a missing key throws from nlohmann's at(). Results are
 * decoded into a local value and assigned only after every field has passed.
 */
#include "Vision/HandPoseResult.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "Utilities/Clock.h"

namespace vanto {
namespace {

// Index order matches TrackingState. These strings are the JSON values, so renaming one breaks
// decoding of stored data.
constexpr std::array<std::string_view, 9> kTrackingStateTitles = {
    "Camera Unavailable", "Camera Permission Required", "Accessibility Permission Required",
    "Camera Ready",       "Looking for Hand",           "Tracking Active",
    "Tracking Unstable",  "Paused",                     "Capture Error"};

// A present key holding anything but a number throws invalid_argument naming the key, for example
// "timestamp must be a number".
template <typename T>
T requireNumber(const nlohmann::json& json, const char* key) {
    const auto& value = json.at(key);
    if (!value.is_number()) throw std::invalid_argument(std::string(key) + " must be a number");
    return value.get<T>();
}

}  // namespace

std::string_view title(TrackingState state) { return kTrackingStateTitles[static_cast<std::size_t>(state)]; }

std::optional<TrackingState> trackingStateFromTitle(std::string_view text) {
    for (TrackingState state : kAllTrackingStates) {
        if (title(state) == text) return state;
    }
    return std::nullopt;
}

// handCount is derived from which hands are present. A secondary hand without a primary one still
// gives 1.
HandPoseResult::HandPoseResult(std::optional<HandSkeleton> primary, std::optional<HandSkeleton> secondary,
                               TrackingState resultState, double time, double durationMs)
    : primaryHand(std::move(primary)),
      secondaryHand(std::move(secondary)),
      state(resultState),
      timestamp(time),
      inferenceDurationMs(durationMs),
      handCount((primaryHand ? 1 : 0) + (secondaryHand ? 1 : 0)) {}

// The timestamp is systemUptime() at the moment of the call.
HandPoseResult HandPoseResult::empty(TrackingState state) {
    return HandPoseResult(std::nullopt, std::nullopt, state, systemUptime(), 0);
}

void to_json(nlohmann::json& json, TrackingState state) { json = std::string(title(state)); }

// A non-string value throws from get; an unknown title throws invalid_argument.
void from_json(const nlohmann::json& json, TrackingState& state) {
    const auto decoded = trackingStateFromTitle(json.get<std::string>());
    if (!decoded) throw std::invalid_argument("unknown tracking state");
    state = *decoded;
}

// Absent hands are omitted rather than written as null, and handCount is written as stored, not
// recounted.
void to_json(nlohmann::json& json, const HandPoseResult& result) {
    json = nlohmann::json::object();
    if (result.primaryHand) json["primaryHand"] = *result.primaryHand;
    if (result.secondaryHand) json["secondaryHand"] = *result.secondaryHand;
    json["state"] = result.state;
    json["timestamp"] = result.timestamp;
    json["inferenceDurationMs"] = result.inferenceDurationMs;
    json["handCount"] = result.handCount;
}

// Hand keys are optional and leave none when absent. handCount must be a JSON integer, so 1.0 is
// rejected, and it is not checked against the hands present.
void from_json(const nlohmann::json& json, HandPoseResult& result) {
    HandPoseResult decoded;
    if (json.contains("primaryHand")) decoded.primaryHand = json.at("primaryHand").get<HandSkeleton>();
    if (json.contains("secondaryHand")) decoded.secondaryHand = json.at("secondaryHand").get<HandSkeleton>();
    decoded.state = json.at("state").get<TrackingState>();
    decoded.timestamp = requireNumber<double>(json, "timestamp");
    decoded.inferenceDurationMs = requireNumber<double>(json, "inferenceDurationMs");
    if (!json.at("handCount").is_number_integer()) throw std::invalid_argument("handCount must be an integer");
    decoded.handCount = json.at("handCount").get<int>();  // kept as stored
    result = std::move(decoded);
}

void to_json(nlohmann::json& json, const VisionConfiguration& c) {
    json = {{"maximumHandCount", c.maximumHandCount},
            {"minimumJointConfidence", c.minimumJointConfidence},
            {"targetFrameRate", c.targetFrameRate},
            {"mirrorHorizontally", c.mirrorHorizontally}};
}

// The count, frame rate and mirror flag are type-checked up front, and a value such as 30.0 for
// targetFrameRate is rejected. minimumJointConfidence accepts any number, including an integer
// such as 1.
void from_json(const nlohmann::json& json, VisionConfiguration& c) {
    if (!json.at("maximumHandCount").is_number_integer() || !json.at("targetFrameRate").is_number_integer() ||
        !json.at("mirrorHorizontally").is_boolean()) {
        throw std::invalid_argument("wrong type in vision configuration");
    }
    c.maximumHandCount = json.at("maximumHandCount").get<int>();
    c.minimumJointConfidence = requireNumber<float>(json, "minimumJointConfidence");
    c.targetFrameRate = json.at("targetFrameRate").get<int>();
    c.mirrorHorizontally = json.at("mirrorHorizontally").get<bool>();
}

}  // namespace vanto
