#pragma once

namespace vanto {

/// A point or a vector with no particular coordinate space (image pixels, displacements).
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// A point in the coordinate space `Space`. Each space is a type of its own, so a point of one
/// space cannot be passed where a point of another is meant; crossing spaces is always a
/// conversion written out where it happens.
template <typename Space>
struct PointIn {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointIn&, const PointIn&) = default;
};

/// Camera image coordinates from 0 to 1 with the origin at the bottom left, unmirrored: where
/// the hand's joints are, and the points that gestures carry.
struct NormalizedSpace;
using NormalizedPoint = PointIn<NormalizedSpace>;

/// Global display pixels with the origin at the top left of the main display (the primary
/// output), y downwards: the cursor and every input event.
struct ScreenSpace;
using ScreenPoint = PointIn<ScreenSpace>;

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

/// A rectangle with its origin at the top left (screen coordinates).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vanto
