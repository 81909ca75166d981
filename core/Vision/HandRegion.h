#pragma once

#include <array>
#include <span>
#include <vector>

#include "Utilities/Geometry.h"
#include "Vision/Runtime/ImageSampling.h"

namespace vanto::handregion {

/// Side of the palm detector's square input and of the landmark model's crop.
inline constexpr int kPalmInputSize = 192;
inline constexpr int kLandmarkInputSize = 224;
inline constexpr int kPalmAnchorCount = 2016;
inline constexpr int kPalmValuesPerAnchor = 18;  // box (x, y, w, h) + 7 key points (x, y)
inline constexpr int kPalmKeypointCount = 7;
inline constexpr double kPalmScoreThreshold = 0.5;
inline constexpr double kPalmOverlapThreshold = 0.3;

/// One palm: score and box in the coordinates of whatever image it was decoded in
/// (top-left origin). Key point 0 is the wrist, 2 the base of the middle finger.
struct Palm {
    double score = 0;
    Rect box;
    std::array<Point, kPalmKeypointCount> keypoints{};
};

/// A square-ish region turned by `rotation` radians (clockwise on screen, image y
/// pointing down), in frame pixels. The crop's "up" points along the fingers.
struct RotatedRect {
    Point center;
    double width = 0;
    double height = 0;
    double rotation = 0;

    /// The frame point of a crop point given in [0, 1] × [0, 1] of the region.
    Point toFrame(double u, double v) const;
    /// Maps the pixels of a size × size crop of the region to frame pixels.
    nn::AffineTransform cropTransform(int size) const;
};

/// How the palm detector sees a frame: the whole frame, centred and scaled to fit its
/// square input, black around it.
struct Letterbox {
    double scale = 1;  ///< input pixels per frame pixel
    double padX = 0;   ///< input pixels left and right of the frame
    double padY = 0;   ///< input pixels above and below the frame

    /// Maps the pixels of the detector's input to frame pixels.
    nn::AffineTransform inputTransform() const;
    /// A point of the detector's input in frame pixels.
    Point toFrame(Point input) const;
};
Letterbox palmLetterbox(int frameWidth, int frameHeight);

/// Palms whose sigmoid score reaches `threshold`, decoded against the detector's
/// 2016 anchors, in pixels of its 192 × 192 input. `boxes` holds 2016 × 18 values,
/// `scores` 2016 raw logits.
std::vector<Palm> decodePalms(std::span<const float> boxes, std::span<const float> scores,
                              double threshold = kPalmScoreThreshold);

/// Merges overlapping palms (intersection over union above `overlap`) into their
/// score-weighted mean; the strongest palm's score is kept. Strongest first.
std::vector<Palm> weightedNonMaximumSuppression(std::vector<Palm> palms, double overlap = kPalmOverlapThreshold);

/// The region the landmark model looks at for a palm in frame pixels.
RotatedRect handRegionFromPalm(const Palm& palm);

/// The region to follow a hand with, from its 21 landmarks in frame pixels.
RotatedRect handRegionFromLandmarks(std::span<const Point> landmarks);

/// Normalizes an angle to [-π, π).
double normalizeRadians(double angle);

}  // namespace vanto::handregion
