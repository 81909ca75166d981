#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vanto {

/// The 21 joints of a hand, in their fixed order (the drawing order).
enum class HandJointName {
    wrist,
    thumbCMC, thumbMP, thumbIP, thumbTip,
    indexMCP, indexPIP, indexDIP, indexTip,
    middleMCP, middlePIP, middleDIP, middleTip,
    ringMCP, ringPIP, ringDIP, ringTip,
    littleMCP, littlePIP, littleDIP, littleTip,
};

inline constexpr std::size_t kHandJointCount = 21;

inline constexpr std::array<HandJointName, kHandJointCount> kAllHandJointNames = {
    HandJointName::wrist,
    HandJointName::thumbCMC, HandJointName::thumbMP, HandJointName::thumbIP, HandJointName::thumbTip,
    HandJointName::indexMCP, HandJointName::indexPIP, HandJointName::indexDIP, HandJointName::indexTip,
    HandJointName::middleMCP, HandJointName::middlePIP, HandJointName::middleDIP, HandJointName::middleTip,
    HandJointName::ringMCP, HandJointName::ringPIP, HandJointName::ringDIP, HandJointName::ringTip,
    HandJointName::littleMCP, HandJointName::littlePIP, HandJointName::littleDIP, HandJointName::littleTip,
};

/// The case name ("wrist", "thumbCMC", ...).
std::string_view toString(HandJointName name);
std::optional<HandJointName> handJointNameFromString(std::string_view text);

/// One detected joint: normalized image position (x from the left, y from the
/// bottom, not mirrored) and the detector's confidence.
struct HandJoint {
    HandJointName name = HandJointName::wrist;
    double x = 0;
    double y = 0;
    float confidence = 0;

    double distanceTo(const HandJoint& other) const;
    friend bool operator==(const HandJoint&, const HandJoint&) = default;
};

enum class HandChirality { left, right, unknown };
/// "Left", "Right", "Unknown".
std::string_view toString(HandChirality chirality);
std::optional<HandChirality> handChiralityFromString(std::string_view text);

enum class Finger { thumb, index, middle, ring, little };
inline constexpr std::array<Finger, 5> kAllFingers = {Finger::thumb, Finger::index, Finger::middle, Finger::ring,
                                                      Finger::little};
std::string_view toString(Finger finger);

/// The finger-count pose; the title is shown to users and is also the encoded value.
enum class ExtendedFingerState { zeroFingers, oneFinger, twoFingers, threeFingers, fourFingers };
inline constexpr std::array<ExtendedFingerState, 5> kAllExtendedFingerStates = {
    ExtendedFingerState::zeroFingers, ExtendedFingerState::oneFinger, ExtendedFingerState::twoFingers,
    ExtendedFingerState::threeFingers, ExtendedFingerState::fourFingers};
std::string_view title(ExtendedFingerState state);
std::optional<ExtendedFingerState> extendedFingerStateFromTitle(std::string_view text);
int fingerCount(ExtendedFingerState state);

/// The joints of one hand, keyed by name; holds only the detected joints.
class HandJointMap {
public:
    HandJointMap() = default;

    /// Stores `joint` under its own name, replacing any joint of that name.
    void insert(const HandJoint& joint);
    void erase(HandJointName name);
    const HandJoint* find(HandJointName name) const;
    bool contains(HandJointName name) const { return find(name) != nullptr; }
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    /// Calls `visit(const HandJoint&)` for each stored joint in joint order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const auto& slot : slots_) {
            if (slot) visit(*slot);
        }
    }

    friend bool operator==(const HandJointMap&, const HandJointMap&) = default;

private:
    std::array<std::optional<HandJoint>, kHandJointCount> slots_{};
};

/// One hand: chirality, the detected joints and their mean confidence, with the
/// measures gesture recognition decides on. Every measure is computed afresh
/// from the joints.
struct HandSkeleton {
    HandChirality chirality = HandChirality::unknown;
    HandJointMap joints;
    float overallConfidence = 0;

    friend bool operator==(const HandSkeleton&, const HandSkeleton&) = default;

    /// The stored joint of that name, or none.
    std::optional<HandJoint> operator[](HandJointName name) const;
    /// Distance of the two joints; none when either is missing.
    std::optional<double> distance(HandJointName a, HandJointName b) const;

    /// Hand size that makes distances independent of the distance to the camera.
    double palmScale() const;
    /// Thumb tip to index tip over the palm scale (1.0 when either is missing).
    double pinchRatio() const;
    /// Thumb tip to middle tip over the palm scale (1.0 when either is missing).
    double middlePinchRatio() const;
    bool isFingerExtended(Finger finger) const;
    bool isThumbIndexPinching() const;
    bool isThumbMiddleZooming() const;
    ExtendedFingerState fingerPoseState() const;

    /// Largest thumb–index pinch ratio that counts as a pinch.
    static constexpr double kPinchRatioLimit = 0.35;
    /// Pinch ratio under which a straight middle finger still allows the pinch.
    static constexpr double kTightPinchRatioLimit = 0.22;
    /// Largest thumb–middle ratio of the zoom pose.
    static constexpr double kZoomRatioLimit = 0.35;
    static constexpr double kDefaultPalmScale = 0.2;
    static constexpr double kMinimumPalmScale = 0.05;

private:
    bool isPhalanxExtended(HandJointName tip, HandJointName pip, HandJointName mcp) const;
};

void to_json(nlohmann::json& json, const HandJoint& joint);
void from_json(const nlohmann::json& json, HandJoint& joint);
void to_json(nlohmann::json& json, const HandSkeleton& skeleton);
void from_json(const nlohmann::json& json, HandSkeleton& skeleton);

}  // namespace vanto
