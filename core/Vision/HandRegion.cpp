/*
 * Holds the geometry of the two-stage hand pipeline. palmLetterbox fits a frame into the palm
 * detector's square input, and its transform drives sampling. decodePalms reads the detector's raw
 * outputs against a fixed anchor table, and weightedNonMaximumSuppression merges boxes that
 * overlap. Letterbox::toFrame moves the merged palms back into frame pixels, and
 * handRegionFromPalm turns each palm into a rotated square whose cropTransform feeds the landmark
 * model. RotatedRect::toFrame maps the model's joints back into the frame, and
 * handRegionFromLandmarks builds the region that follows the hand on the next frame.
 */
#include "Vision/HandRegion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vanto::handregion {
namespace {

/// Where the fingers point in the crop: straight up.
constexpr double kTargetAngle = std::numbers::pi / 2;
/// A palm box grows into the region of the whole hand: square on its long side,
/// 2.6 times as large, moved half a box towards the fingers.
constexpr double kPalmRegionScale = 2.6;
// Shifts are in units of the region's height along its own axes, measured before squaring;
// negative moves towards the crop's top, which is where the fingers point.
constexpr double kPalmRegionShiftY = -0.5;
/// A followed hand's landmark box: square, twice as large, a tenth towards the fingers.
constexpr double kLandmarkRegionScale = 2.0;
constexpr double kLandmarkRegionShiftY = -0.1;

// An anchor centre in [0, 1] of the detector input. No size is stored, because every anchor is 1 ×
// 1 and box sizes are decoded as raw pixels.
struct Anchor {
    double x;
    double y;
};

/// SSD anchors of the palm detector: a 24 × 24 grid (stride 8) with two anchors
/// per cell, then a 12 × 12 grid (stride 16) with six; every anchor is 1 × 1.
const std::vector<Anchor>& anchors() {
    // Built on first use as a function-local static, then reused. 192 / 8 = 24 cells with 2
    // anchors each gives 1152, and 192 / 16 = 12 cells with 6 each gives 864, so 2016 anchors in
    // all, equal to kPalmAnchorCount. The anchors of one cell share the same centre; the first is
    // at (0.5 / 24, 0.5 / 24).
    static const std::vector<Anchor> table = [] {
        std::vector<Anchor> result;
        result.reserve(kPalmAnchorCount);
        const struct {
            int stride;
            int perCell;
        } layers[] = {{8, 2}, {16, 6}};
        for (const auto& layer : layers) {
            const int cells = kPalmInputSize / layer.stride;
            for (int y = 0; y < cells; ++y) {
                for (int x = 0; x < cells; ++x) {
                    for (int k = 0; k < layer.perCell; ++k) {
                        // The order here (layer, then row, then column, then anchor) must match
                        // the order of the model's outputs, because decodePalms pairs output i
                        // with anchor i.
                        result.push_back({(x + 0.5) / cells, (y + 0.5) / cells});
                    }
                }
            }
        }
        return result;
    }();
    return table;
}

// Boxes that only touch or do not meet give 0. A union of zero area, from degenerate boxes, also
// gives 0 instead of dividing.
double intersectionOverUnion(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    if (width <= 0 || height <= 0) return 0;
    const double intersection = width * height;
    const double unionArea = a.width * a.height + b.width * b.height - intersection;
    return unionArea > 0 ? intersection / unionArea : 0;
}

// The y difference is negated because image y points down, so atan2 gives the usual
// counterclockwise angle. Subtracting it from π/2 gives the turn that points from → to straight
// up. A target directly above gives 0; a target to the right gives atan2(0, +) = 0, so the
// rotation is π/2, clockwise on screen.
double angleFromTo(Point from, Point to) {
    return normalizeRadians(kTargetAngle - std::atan2(-(to.y - from.y), to.x - from.x));
}

/// Moves the region along its own axes, squares it on its long side and scales it.
RotatedRect expand(RotatedRect rect, double scale, double shiftY) {
    // The centre moves by the same offset as toFrame(0.5, 0.5 + shiftY), so the shift follows the
    // region's rotation. The region is squared and scaled only after the shift.
    const double c = std::cos(rect.rotation);
    const double s = std::sin(rect.rotation);
    rect.center.x += -rect.height * shiftY * s;
    rect.center.y += rect.height * shiftY * c;
    const double side = std::max(rect.width, rect.height) * scale;
    rect.width = side;
    rect.height = side;
    return rect;
}

}  // namespace

// The floor counts whole turns past -π. For 3π/2, (3π/2 + π) / 2π = 1.25, which floors to 1,
// giving -π/2. For π the ratio is exactly 1, giving -π, so the upper end is excluded.
double normalizeRadians(double angle) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    return angle - kTwoPi * std::floor((angle + std::numbers::pi) / kTwoPi);
}

// The long side fills the input and the short side is centred. For 640 × 480, scale = 192 / 640 =
// 0.3, padX = 0 and padY = (192 − 144) / 2 = 24. Both sides must be positive.
Letterbox palmLetterbox(int frameWidth, int frameHeight) {
    Letterbox letterbox;
    letterbox.scale = static_cast<double>(kPalmInputSize) / std::max(frameWidth, frameHeight);
    letterbox.padX = (kPalmInputSize - frameWidth * letterbox.scale) / 2;
    letterbox.padY = (kPalmInputSize - frameHeight * letterbox.scale) / 2;
    return letterbox;
}

// Undoes the letterbox: frame = input / scale − pad / scale, the same map as toFrame, in matrix
// form for the sampler.
nn::AffineTransform Letterbox::inputTransform() const {
    nn::AffineTransform transform;
    transform.a = transform.d = 1 / scale;
    transform.tx = -padX / scale;
    transform.ty = -padY / scale;
    return transform;
}

// With the 640 × 480 letterbox, input (96, 24) maps to frame (320, 0).
Point Letterbox::toFrame(Point input) const { return {(input.x - padX) / scale, (input.y - padY) / scale}; }

// (0.5, 0.5) is the centre. u and v are offset from it, scaled by the region's size, turned by the
// rotation and moved to the centre.
Point RotatedRect::toFrame(double u, double v) const {
    const double x = (u - 0.5) * width;
    const double y = (v - 0.5) * height;
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    return {center.x + c * x - s * y, center.y + s * x + c * y};
}

// a and c step one crop column along the region's turned x axis, and b and d step one crop row
// along its y axis. tx and ty equal toFrame(0, 0), the region's top-left corner after rotation.
nn::AffineTransform RotatedRect::cropTransform(int size) const {
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    const double stepX = width / size;
    const double stepY = height / size;
    nn::AffineTransform transform;
    transform.a = c * stepX;
    transform.b = -s * stepY;
    transform.c = s * stepX;
    transform.d = c * stepY;
    transform.tx = center.x - 0.5 * c * width + 0.5 * s * height;
    transform.ty = center.y - 0.5 * s * width - 0.5 * c * height;
    return transform;
}

// Returns nothing when either span is shorter than the anchor table needs. The logit is clamped to
// ±100 so that exp stays finite. The negated comparison also drops a NaN score.
std::vector<Palm> decodePalms(std::span<const float> boxes, std::span<const float> scores, double threshold) {
    const auto& table = anchors();
    std::vector<Palm> palms;
    if (boxes.size() < table.size() * kPalmValuesPerAnchor || scores.size() < table.size()) return palms;
    constexpr double kSize = kPalmInputSize;
    constexpr double kScoreClip = 100.0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double logit = std::clamp(static_cast<double>(scores[i]), -kScoreClip, kScoreClip);
        const double score = 1.0 / (1.0 + std::exp(-logit));
        if (!(score >= threshold)) continue;
        // Each anchor's 18 values: box centre offset and size (0..3), then seven key point offsets
        // (4..17). All are in input pixels relative to the anchor centre scaled to 192. For
        // example, the first anchor sits at x = 4, so raw[0] = 10 gives centreX 14.
        const float* raw = boxes.data() + i * kPalmValuesPerAnchor;
        const double centerX = raw[0] + table[i].x * kSize;
        const double centerY = raw[1] + table[i].y * kSize;
        const double width = raw[2];
        const double height = raw[3];
        if (!(width > 0 && height > 0)) continue;
        Palm palm;
        palm.score = score;
        palm.box = Rect{centerX - width / 2, centerY - height / 2, width, height};
        for (int k = 0; k < kPalmKeypointCount; ++k) {
            palm.keypoints[k] = {raw[4 + 2 * k] + table[i].x * kSize, raw[5 + 2 * k] + table[i].y * kSize};
        }
        palms.push_back(palm);
    }
    return palms;
}

// After a stable sort by descending score, each palm not yet used collects itself and every later
// unused palm whose overlap with it (not with the merged result) exceeds `overlap`. Each group is
// averaged with the scores as weights. Example: scores 0.9 and 0.6 with IoU 0.5 give x = (0.9·x1 +
// 0.6·x2) / 1.5. The weight sum includes palm i's own score.
std::vector<Palm> weightedNonMaximumSuppression(std::vector<Palm> palms, double overlap) {
    std::stable_sort(palms.begin(), palms.end(), [](const Palm& a, const Palm& b) { return a.score > b.score; });
    std::vector<Palm> result;
    std::vector<bool> used(palms.size(), false);
    for (std::size_t i = 0; i < palms.size(); ++i) {
        if (used[i]) continue;
        // Value-initialised so that the weighted sums start from zero.
        Palm merged{};
        double weightSum = 0;
        for (std::size_t j = i; j < palms.size(); ++j) {
            if (used[j] || (j != i && intersectionOverUnion(palms[i].box, palms[j].box) <= overlap)) continue;
            used[j] = true;
            const double w = palms[j].score;
            weightSum += w;
            merged.box.x += w * palms[j].box.x;
            merged.box.y += w * palms[j].box.y;
            merged.box.width += w * palms[j].box.width;
            merged.box.height += w * palms[j].box.height;
            for (int k = 0; k < kPalmKeypointCount; ++k) {
                merged.keypoints[k].x += w * palms[j].keypoints[k].x;
                merged.keypoints[k].y += w * palms[j].keypoints[k].y;
            }
        }
        merged.box = Rect{merged.box.x / weightSum, merged.box.y / weightSum, merged.box.width / weightSum,
                          merged.box.height / weightSum};
        for (auto& point : merged.keypoints) point = {point.x / weightSum, point.y / weightSum};
        // The group keeps the leading palm's score, not a mean, so the output stays sorted
        // strongest first.
        merged.score = palms[i].score;
        result.push_back(merged);
    }
    return result;
}

// The rotation points from the wrist (key point 0) to the middle-finger base (key point 2).
// Example: an upright 100 × 80 box moves up 40 pixels (half its height) and becomes a 260 × 260
// square.
RotatedRect handRegionFromPalm(const Palm& palm) {
    RotatedRect rect;
    rect.center = {palm.box.midX(), palm.box.midY()};
    rect.width = palm.box.width;
    rect.height = palm.box.height;
    rect.rotation = angleFromTo(palm.keypoints[0], palm.keypoints[2]);
    return expand(rect, kPalmRegionScale, kPalmRegionShiftY);
}

// Needs at least 19 points, since indices up to 18 are read. The direction points from joint 0 to
// the point halfway between joint 9 and the midpoint of joints 5 and 13.
RotatedRect handRegionFromLandmarks(std::span<const Point> landmarks) {
    // The palm and the finger bases: they stay put while the fingers move.
    static constexpr int kStableJoints[] = {0, 1, 2, 3, 5, 6, 9, 10, 13, 14, 17, 18};
    const Point wrist = landmarks[0];
    const Point knuckles{(landmarks[5].x + landmarks[13].x) / 2, (landmarks[5].y + landmarks[13].y) / 2};
    const Point toward{(knuckles.x + landmarks[9].x) / 2, (knuckles.y + landmarks[9].y) / 2};
    const double rotation = angleFromTo(wrist, toward);

    // The first pass finds only a pivot: the centre of the stable joints' axis-aligned box.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int index : kStableJoints) {
        minX = std::min(minX, landmarks[index].x);
        maxX = std::max(maxX, landmarks[index].x);
        minY = std::min(minY, landmarks[index].y);
        maxY = std::max(maxY, landmarks[index].y);
    }
    const Point axisCenter{(minX + maxX) / 2, (minY + maxY) / 2};
    // The same box in the hand's own axes.
    const double c = std::cos(-rotation);
    // Turning the points by −rotation measures the box in the hand's own axes, so a tilted hand
    // does not widen it the way an axis-aligned box would.
    const double s = std::sin(-rotation);
    minX = minY = 1e300;
    maxX = maxY = -1e300;
    for (int index : kStableJoints) {
        const double x = landmarks[index].x - axisCenter.x;
        const double y = landmarks[index].y - axisCenter.y;
        const double rx = x * c - y * s;
        const double ry = x * s + y * c;
        minX = std::min(minX, rx);
        maxX = std::max(maxX, rx);
        minY = std::min(minY, ry);
        maxY = std::max(maxY, ry);
    }
    const double projectedX = (minX + maxX) / 2;
    const double projectedY = (minY + maxY) / 2;
    RotatedRect rect;
    rect.rotation = rotation;
    // The box centre, found in hand axes, is turned back by +rotation and moved by the pivot into
    // frame pixels.
    rect.center = {projectedX * std::cos(rotation) - projectedY * std::sin(rotation) + axisCenter.x,
                   projectedX * std::sin(rotation) + projectedY * std::cos(rotation) + axisCenter.y};
    rect.width = maxX - minX;
    rect.height = maxY - minY;
    // Doubled and shifted a tenth of its height towards the fingers, which gives the region
    // followed on the next frame.
    return expand(rect, kLandmarkRegionScale, kLandmarkRegionShiftY);
}

}  // namespace vanto::handregion
