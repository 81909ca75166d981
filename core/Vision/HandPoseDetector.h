#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Camera/PixelBuffer.h"
#include "Vision/HandLandmark.h"

namespace vanto {

/// One joint as the detector reports it: normalized image position (x from the
/// left, y from the bottom, never mirrored) and its confidence.
struct DetectedHandPoint {
    double x = 0;
    double y = 0;
    float confidence = 0;
};

/// One hand the detector found. `points` is indexed in `HandJointName` order; a
/// joint the detector cannot give is none. Chirality: -1 left, 1 right, other unknown.
struct HandObservation {
    std::array<std::optional<DetectedHandPoint>, kHandJointCount> points{};
    int chirality = 0;

    std::optional<DetectedHandPoint>& operator[](HandJointName name) { return points[static_cast<int>(name)]; }
    const std::optional<DetectedHandPoint>& operator[](HandJointName name) const {
        return points[static_cast<int>(name)];
    }
};

/// What a detector remembers between the frames of one series of images (the
/// hands it follows). Each detector makes its own kind.
class HandPoseSequence {
public:
    virtual ~HandPoseSequence() = default;
};

/// The failure of one detection (model missing or unreadable, bad frame, ...).
class HandPoseDetectorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Finds hands in one frame. One detection at a time; a detection that fails
/// throws HandPoseDetectorError (or another std::exception).
class HandPoseDetector {
public:
    virtual ~HandPoseDetector() = default;

    /// A new, empty series of images.
    virtual std::shared_ptr<HandPoseSequence> makeSequence() = 0;
    /// The hands in `frame`, at most `maximumHandCount`, most confident first.
    virtual std::vector<HandObservation> detect(const PixelBuffer& frame, int maximumHandCount,
                                                HandPoseSequence& sequence) = 0;
};

/// The folder holding the hand models: $VANTO_MODEL_DIR when set, else
/// `../share/vanto/models` next to the running executable.
std::filesystem::path defaultModelDirectory();

/// The detector that runs the hand models on the CPU; loads them from `modelDirectory`
/// on its first detection (or `prepare()`).
std::shared_ptr<HandPoseDetector> makeNeuralHandPoseDetector(std::filesystem::path modelDirectory);

}  // namespace vanto
