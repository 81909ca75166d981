#pragma once

#include <optional>

#include "Camera/PixelBuffer.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

/// The hand-pose stage of the frame path: turns one camera frame into a hand-pose result.
/// Implemented by `HandPoseService`.
class HandPoseProcessor {
public:
    virtual ~HandPoseProcessor() = default;

    /// Detects hands in a BGRA frame on the calling thread. None when another frame is still
    /// being processed (the caller counts it as dropped).
    virtual std::optional<HandPoseResult> processPixelBuffer(const PixelBuffer& pixelBuffer) = 0;

    /// Starts a new series of images: hands followed so far are forgotten.
    virtual void resetSequence() = 0;
};

}  // namespace vanto
