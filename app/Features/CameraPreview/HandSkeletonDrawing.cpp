/*
 * Walks a fixed table of joint chains over a hand skeleton and turns neighbouring present joints
 * into line segments, placed by the caller's `position` callback; segments come out chain by
 * chain, in table order.
 */
#include "Features/CameraPreview/HandSkeletonDrawing.h"

#include <array>
#include <optional>

namespace vanto {

namespace {

using J = HandJointName;

// The wrist heads five chains, so a present wrist starts up to five segments.
const std::array<std::vector<J>, 6> kChains = {{
    {J::wrist, J::thumbCMC, J::thumbMP, J::thumbIP, J::thumbTip},
    {J::wrist, J::indexMCP, J::indexPIP, J::indexDIP, J::indexTip},
    {J::wrist, J::middleMCP, J::middlePIP, J::middleDIP, J::middleTip},
    {J::wrist, J::ringMCP, J::ringPIP, J::ringDIP, J::ringTip},
    {J::wrist, J::littleMCP, J::littlePIP, J::littleDIP, J::littleTip},
    {J::indexMCP, J::middleMCP, J::ringMCP, J::littleMCP},
}};

}  // namespace

std::vector<QLineF> handBoneSegments(const HandSkeleton& skeleton,
                                     const std::function<QPointF(const HandJoint&)>& position) {
    std::vector<QLineF> segments;
    for (const auto& chain : kChains) {
        // Reset for each chain so no segment bridges two chains; with indexPIP missing, indexMCP
        // joins indexDIP directly.
        std::optional<QPointF> previous;
        for (J name : chain) {
            const HandJoint* joint = skeleton.joints.find(name);
            if (!joint) continue;
            const QPointF point = position(*joint);
            if (previous) segments.emplace_back(*previous, point);
            previous = point;
        }
    }
    return segments;
}

}  // namespace vanto
