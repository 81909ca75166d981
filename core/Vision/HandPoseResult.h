#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Vision/HandLandmark.h"

namespace vanto {

/// Status of the tracking pipeline as the user sees it.
enum class TrackingState {
    unavailable,
    permissionRequired,
    accessibilityRequired,
    ready,
    noHandDetected,
    tracking,
    trackingUnstable,
    paused,
    error,
};

inline constexpr std::array<TrackingState, 9> kAllTrackingStates = {
    TrackingState::unavailable, TrackingState::permissionRequired, TrackingState::accessibilityRequired,
    TrackingState::ready,       TrackingState::noHandDetected,     TrackingState::tracking,
    TrackingState::trackingUnstable, TrackingState::paused,         TrackingState::error};

/// The display title, which is also the encoded value ("Tracking Active", ...).
std::string_view title(TrackingState state);
std::optional<TrackingState> trackingStateFromTitle(std::string_view text);

/// What one processed camera frame yielded.
struct HandPoseResult {
    std::optional<HandSkeleton> primaryHand;
    std::optional<HandSkeleton> secondaryHand;
    TrackingState state = TrackingState::noHandDetected;
    double timestamp = 0;            ///< seconds of system uptime, taken after detection
    double inferenceDurationMs = 0;  ///< detection time including the conversion to skeletons
    int handCount = 0;               ///< number of present hands

    HandPoseResult() = default;
    /// Stores the values; `handCount` counts the hands that are present.
    HandPoseResult(std::optional<HandSkeleton> primaryHand, std::optional<HandSkeleton> secondaryHand,
                   TrackingState state, double timestamp, double inferenceDurationMs);

    /// No hands, the given state, time stamp now, duration 0.
    static HandPoseResult empty(TrackingState state);

    friend bool operator==(const HandPoseResult&, const HandPoseResult&) = default;
};

/// Settings of the hand-pose service.
struct VisionConfiguration {
    int maximumHandCount = 1;
    float minimumJointConfidence = 0.4f;
    int targetFrameRate = 30;         ///< carried, not applied
    bool mirrorHorizontally = true;   ///< carried, not applied

    friend bool operator==(const VisionConfiguration&, const VisionConfiguration&) = default;
};

void to_json(nlohmann::json& json, TrackingState state);
void from_json(const nlohmann::json& json, TrackingState& state);
void to_json(nlohmann::json& json, const HandPoseResult& result);
void from_json(const nlohmann::json& json, HandPoseResult& result);
void to_json(nlohmann::json& json, const VisionConfiguration& configuration);
void from_json(const nlohmann::json& json, VisionConfiguration& configuration);

}  // namespace vanto
