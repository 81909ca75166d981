/*
 * Converts hand joint, chirality, finger and finger-count enums to and from their text names, and
 * derives gesture measures from a skeleton of detected joints. HandJointMap keeps at most one
 * joint per name in a fixed array indexed by the enum value, so a lookup is a direct index and a
 * missing joint shows as null. Every HandSkeleton measure is built on distance(). The palm scale
 * (wrist to middle MCP) normalises the pinch ratios. Finger extension compares distances to the
 * wrist. fingerPoseState combines the pinch and extension tests into a finger count. The JSON
 * functions encode joints by name and reject unknown names, non-numeric fields and joints filed
 * under a key other than their own name.
 */
#include "Vision/HandLandmark.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace vanto {
namespace {

// Entry i is the text of the HandJointName whose value is i, so this list must follow the enum and
// kAllHandJointNames order; toString indexes it and handJointNameFromString maps a found index
// back through kAllHandJointNames.
constexpr std::array<std::string_view, kHandJointCount> kJointNames = {
    "wrist",
    "thumbCMC", "thumbMP", "thumbIP", "thumbTip",
    "indexMCP", "indexPIP", "indexDIP", "indexTip",
    "middleMCP", "middlePIP", "middleDIP", "middleTip",
    "ringMCP", "ringPIP", "ringDIP", "ringTip",
    "littleMCP", "littlePIP", "littleDIP", "littleTip",
};

// Indexed by the ExtendedFingerState value; these strings are both the user-facing titles and the
// encoded values, so changing one changes what extendedFingerStateFromTitle accepts.
constexpr std::array<std::string_view, 5> kFingerStateTitles = {
    "Fist (Idle)", "1 Finger (Pointer)", "2 Fingers (Scroll)", "3 Fingers (Spaces)", "4 Fingers (Open Palm)"};

// The three joints of one finger, from the tip toward the palm: tip, IP and MP for the thumb, and
// tip, PIP and MCP for the other fingers. The DIP joints and thumbCMC are not used by any measure.
struct FingerJoints {
    HandJointName tip;
    HandJointName middle;
    HandJointName base;
};

// The return after the switch is reached only for a value outside the five enumerators, and it
// yields the index finger's joints.
constexpr FingerJoints jointsOf(Finger finger) {
    switch (finger) {
    case Finger::thumb: return {HandJointName::thumbTip, HandJointName::thumbIP, HandJointName::thumbMP};
    case Finger::index: return {HandJointName::indexTip, HandJointName::indexPIP, HandJointName::indexMCP};
    case Finger::middle: return {HandJointName::middleTip, HandJointName::middlePIP, HandJointName::middleMCP};
    case Finger::ring: return {HandJointName::ringTip, HandJointName::ringPIP, HandJointName::ringMCP};
    case Finger::little: return {HandJointName::littleTip, HandJointName::littlePIP, HandJointName::littleMCP};
    }
    return {HandJointName::indexTip, HandJointName::indexPIP, HandJointName::indexMCP};
}

}  // namespace

std::string_view toString(HandJointName name) { return kJointNames[static_cast<std::size_t>(name)]; }

// Linear search over the 21 names with an exact, case-sensitive match, so "Wrist" or "" gives
// none.
std::optional<HandJointName> handJointNameFromString(std::string_view text) {
    for (std::size_t i = 0; i < kJointNames.size(); ++i) {
        if (kJointNames[i] == text) return kAllHandJointNames[i];
    }
    return std::nullopt;
}

// Plane Euclidean distance in normalised image units; confidence plays no part. For example, (0.1,
// 0.1) to (0.4, 0.5) gives sqrt(0.09 + 0.16) = 0.5.
double HandJoint::distanceTo(const HandJoint& other) const {
    const double dx = x - other.x;
    const double dy = y - other.y;
    return std::sqrt(dx * dx + dy * dy);
}

std::string_view toString(HandChirality chirality) {
    switch (chirality) {
    case HandChirality::left: return "Left";
    case HandChirality::right: return "Right";
    case HandChirality::unknown: return "Unknown";
    }
    return "Unknown";
}

// Accepts only the exact strings toString produces, so "left" gives none.
std::optional<HandChirality> handChiralityFromString(std::string_view text) {
    for (HandChirality c : {HandChirality::left, HandChirality::right, HandChirality::unknown}) {
        if (toString(c) == text) return c;
    }
    return std::nullopt;
}

std::string_view toString(Finger finger) {
    switch (finger) {
    case Finger::thumb: return "thumb";
    case Finger::index: return "index";
    case Finger::middle: return "middle";
    case Finger::ring: return "ring";
    case Finger::little: return "little";
    }
    return "index";
}

std::string_view title(ExtendedFingerState state) { return kFingerStateTitles[static_cast<std::size_t>(state)]; }

std::optional<ExtendedFingerState> extendedFingerStateFromTitle(std::string_view text) {
    for (ExtendedFingerState state : kAllExtendedFingerStates) {
        if (title(state) == text) return state;
    }
    return std::nullopt;
}

// The count is the enum's underlying value: zeroFingers gives 0 and fourFingers gives 4.
int fingerCount(ExtendedFingerState state) { return static_cast<int>(state); }

// --- HandJointMap -----------------------------------------------------------

void HandJointMap::insert(const HandJoint& joint) { slots_[static_cast<std::size_t>(joint.name)] = joint; }

// Resetting an empty slot does nothing, so erasing an absent joint is harmless.
void HandJointMap::erase(HandJointName name) { slots_[static_cast<std::size_t>(name)].reset(); }

// The pointer refers to the map's own slot and stays valid only while that slot is not overwritten
// or erased and the map lives.
const HandJoint* HandJointMap::find(HandJointName name) const {
    const auto& slot = slots_[static_cast<std::size_t>(name)];
    return slot ? &*slot : nullptr;
}

// Counts the filled slots on every call (21 checks); empty() pays the same cost.
std::size_t HandJointMap::size() const {
    std::size_t count = 0;
    for (const auto& slot : slots_) count += slot ? 1 : 0;
    return count;
}

// --- HandSkeleton -------------------------------------------------------------

std::optional<HandJoint> HandSkeleton::operator[](HandJointName name) const {
    if (const HandJoint* joint = joints.find(name)) return *joint;
    return std::nullopt;
}

// Both joints must be present; the result is never negative.
std::optional<double> HandSkeleton::distance(HandJointName a, HandJointName b) const {
    const HandJoint* first = joints.find(a);
    const HandJoint* second = joints.find(b);
    if (first == nullptr || second == nullptr) return std::nullopt;
    return first->distanceTo(*second);
}

// Falls back to 0.2 when the wrist or middle MCP is missing. Otherwise the distance is floored at
// 0.05, so the ratios that divide by this value stay finite. For example, 0.03 gives 0.05, and a
// NaN distance fails the comparison and also gives 0.05.
double HandSkeleton::palmScale() const {
    const auto d = distance(HandJointName::wrist, HandJointName::middleMCP);
    if (!d) return kDefaultPalmScale;
    // max() with a NaN first argument would keep the NaN: test explicitly.
    return (*d > kMinimumPalmScale) ? *d : kMinimumPalmScale;
}

// For example, tips 0.06 apart with palm scale 0.2 give 0.3, which is under kPinchRatioLimit
// (0.35). A missing tip yields 1.0, which is above every limit.
double HandSkeleton::pinchRatio() const {
    const auto d = distance(HandJointName::thumbTip, HandJointName::indexTip);
    return d ? *d / palmScale() : 1.0;
}

double HandSkeleton::middlePinchRatio() const {
    const auto d = distance(HandJointName::thumbTip, HandJointName::middleTip);
    return d ? *d / palmScale() : 1.0;
}

// A finger counts as straight when its joints lie ever farther from the wrist toward the tip;
// without the tip it is folded. With PIP and MCP, the three distances must strictly increase. With
// only MCP, the tip must be more than 12% beyond it (MCP 0.2 needs a tip above 0.224). With
// neither, the tip must exceed 1.05 × palm scale (0.21 for scale 0.2). A PIP without an MCP falls
// through to that last case.
bool HandSkeleton::isPhalanxExtended(HandJointName tip, HandJointName pip, HandJointName mcp) const {
    const auto tipD = distance(tip, HandJointName::wrist);
    if (!tipD) return false;
    const auto pipD = distance(pip, HandJointName::wrist);
    const auto mcpD = distance(mcp, HandJointName::wrist);
    if (pipD && mcpD) return *tipD > *pipD && *pipD > *mcpD;
    if (mcpD) return *mcpD * 1.12 < *tipD;
    return palmScale() * 1.05 < *tipD;
}

// Without the wrist, no finger counts as extended.
bool HandSkeleton::isFingerExtended(Finger finger) const {
    if (!joints.contains(HandJointName::wrist)) return false;
    const FingerJoints f = jointsOf(finger);
    // The thumb has no fallback: all four distances are required. It is extended when the tip is
    // farther from the wrist than the MP joint, and farther from the MP joint than the IP joint
    // is, meaning it reaches out rather than curling back.
    if (finger == Finger::thumb) {
        const auto tipToWrist = distance(f.tip, HandJointName::wrist);
        const auto mpToWrist = distance(f.base, HandJointName::wrist);
        const auto tipToMp = distance(f.tip, f.base);
        const auto ipToMp = distance(f.middle, f.base);
        if (!tipToWrist || !mpToWrist || !tipToMp || !ipToMp) return false;
        return *tipToWrist > *mpToWrist && *tipToMp > *ipToMp;
    }
    return isPhalanxExtended(f.tip, f.middle, f.base);
}

// Both tips are required. The pinch ratio must be at most 0.35, or at most 0.22 when the middle
// finger is straight, and the ring finger must be folded. For example, a ratio of 0.3 with a
// straight middle finger is no pinch, while 0.2 is.
bool HandSkeleton::isThumbIndexPinching() const {
    if (!joints.contains(HandJointName::thumbTip) || !joints.contains(HandJointName::indexTip)) return false;
    const double r = pinchRatio();
    return r <= kPinchRatioLimit && (!isFingerExtended(Finger::middle) || r <= kTightPinchRatioLimit) &&
           !isFingerExtended(Finger::ring);
}

// The index finger must be folded, which also holds when the wrist is missing. Then the
// thumb-to-middle ratio must be at most 0.35, with the ring and little fingers folded.
bool HandSkeleton::isThumbMiddleZooming() const {
    if (isFingerExtended(Finger::index)) return false;
    if (!joints.contains(HandJointName::thumbTip) || !joints.contains(HandJointName::middleTip)) return false;
    return middlePinchRatio() <= kZoomRatioLimit && !isFingerExtended(Finger::ring) &&
           !isFingerExtended(Finger::little);
}

// A thumb–index pinch wins first and reports one finger. Otherwise the count requires a straight
// index finger. Index alone gives one. Index plus middle gives two, three with ring, and four with
// ring and little. A straight little finger without the ring finger falls to zero. The thumb is
// never consulted.
ExtendedFingerState HandSkeleton::fingerPoseState() const {
    if (isThumbIndexPinching()) return ExtendedFingerState::oneFinger;
    if (!joints.contains(HandJointName::wrist)) return ExtendedFingerState::zeroFingers;
    if (!isFingerExtended(Finger::index)) return ExtendedFingerState::zeroFingers;
    if (!isFingerExtended(Finger::middle)) return ExtendedFingerState::oneFinger;
    const bool ring = isFingerExtended(Finger::ring);
    const bool little = isFingerExtended(Finger::little);
    if (ring && little) return ExtendedFingerState::fourFingers;
    if (ring) return ExtendedFingerState::threeFingers;
    if (!little) return ExtendedFingerState::twoFingers;
    return ExtendedFingerState::zeroFingers;
}

// --- JSON ---------------------------------------------------------------------

void to_json(nlohmann::json& json, const HandJoint& joint) {
    json = {{"name", std::string(toString(joint.name))}, {"x", joint.x}, {"y", joint.y}, {"confidence", joint.confidence}};
}

// A missing key makes at() throw. x, y and confidence must be JSON numbers, since strings are
// rejected, and confidence is narrowed to float.
void from_json(const nlohmann::json& json, HandJoint& joint) {
    const auto name = handJointNameFromString(json.at("name").get<std::string>());
    if (!name) throw std::invalid_argument("unknown joint name");
    if (!json.at("x").is_number() || !json.at("y").is_number() || !json.at("confidence").is_number()) {
        throw std::invalid_argument("joint fields must be numbers");
    }
    joint = HandJoint{*name, json.at("x").get<double>(), json.at("y").get<double>(), json.at("confidence").get<float>()};
}

// The joint map is encoded as an object keyed by joint name.
void to_json(nlohmann::json& json, const HandSkeleton& skeleton) {
    // Only stored joints are written, each under its own name, so absent joints are simply missing
    // keys.
    nlohmann::json joints = nlohmann::json::object();
    skeleton.joints.forEach([&](const HandJoint& joint) { joints[std::string(toString(joint.name))] = joint; });
    json = {{"chirality", std::string(toString(skeleton.chirality))},
            {"joints", std::move(joints)},
            {"overallConfidence", skeleton.overallConfidence}};
}

// Decodes into a local skeleton and assigns it only at the end, so any throw leaves the target
// unchanged. overallConfidence is taken as stored, not recomputed from the joints.
void from_json(const nlohmann::json& json, HandSkeleton& skeleton) {
    const auto chirality = handChiralityFromString(json.at("chirality").get<std::string>());
    if (!chirality) throw std::invalid_argument("unknown chirality");
    if (!json.at("overallConfidence").is_number()) throw std::invalid_argument("overallConfidence must be a number");
    HandSkeleton decoded;
    decoded.chirality = *chirality;
    decoded.overallConfidence = json.at("overallConfidence").get<float>();
    for (const auto& [key, value] : json.at("joints").items()) {
        const HandJoint joint = value.get<HandJoint>();
        // A joint must sit under its own name: a "wrist" joint stored under key "indexTip" is
        // rejected, which also prevents two keys from filling one slot.
        if (toString(joint.name) != key) throw std::invalid_argument("joint stored under another name");
        decoded.joints.insert(joint);
    }
    skeleton = decoded;
}

}  // namespace vanto
