#pragma once

#include <functional>
#include <vector>

#include <QLineF>
#include <QPointF>

#include "Vision/HandLandmark.h"

namespace vanto {

/// The bones of a drawn hand skeleton: the thumb and the four fingers, each from the wrist to its
/// tip, and the line across the knuckles. Within each chain every joint the skeleton holds is
/// joined to the last held joint before it (missing joints are skipped); each chain starts afresh.
/// `position` places a joint in the drawing.
std::vector<QLineF> handBoneSegments(const HandSkeleton& skeleton,
                                     const std::function<QPointF(const HandJoint&)>& position);

}  // namespace vanto
