#pragma once

#include <array>
#include <optional>

#include "Camera/PixelBuffer.h"

namespace vanto::palmsearch {

/// A small grey copy of a frame: the mean grey level (0–255, (B + 2G + R) / 4) of each of
/// 32 × 24 cells, each averaged over about 10 × 10 pixels spread evenly over the cell.
/// Averaging 100 pixels shrinks a webcam's sensor noise (σ 2 to 4 grey levels per pixel)
/// tenfold, while a hand, which covers whole cells, moves a cell's mean by tens of levels.
struct Thumbnail {
    static constexpr int kColumns = 32;
    static constexpr int kRows = 24;
    int frameWidth = 0;
    int frameHeight = 0;
    std::array<float, kColumns * kRows> grey{};
};

Thumbnail makeThumbnail(const PixelBuffer& frame);

/// The largest change of one cell's mean between two thumbnails, in grey levels (0–255);
/// infinite when they come from frames of different sizes.
double difference(const Thumbnail& a, const Thumbnail& b);

/// A change below this many grey levels in every cell is sensor noise, not a hand that came
/// into view. Measured over 40 frames of a still picture with fresh Gaussian noise on every
/// channel of every pixel, 640 × 480 or 1280 × 720, the largest cell change from the first
/// frame was 0.7 to 0.8 levels at σ 2, 1.0 to 1.2 at σ 3, 1.3 to 1.5 at σ 4 and 2.6 to 3.0 at
/// σ 8 (a dim room); a hand moved by 2 pixels changes a cell by 13 levels, by 10 pixels by
/// 65, and a hand coming in front of a wall by well over 100.
constexpr double kStillSceneDifference = 5.0;

/// Even in a still scene the palm detector runs at least this often.
constexpr double kLongestSkipSeconds = 0.5;

/// For this many frames after the last frame that held a hand (half a second at 30 frames per
/// second), every changed frame is searched: a hand lost a moment ago is likely back at once.
constexpr int kRecentHandFrames = 15;

/// The last palm search of a series of frames.
struct LastSearch {
    Thumbnail thumbnail;     ///< of the frame searched
    bool foundNothing = false;
    double secondsAgo = 0;
    int framesAgo = 1;  ///< 1: the search looked at the frame just before this one
};

/// Whether the palm detector should look at the frame whose thumbnail is `current`. It may
/// skip a frame only when the last search found no palm, less than kLongestSkipSeconds ago,
/// on a frame of the same size, no followed hand was lost on this frame, and either
///  - the picture differs from the searched one by no more than noise: a hand that came
///    into view since would have changed it; or
///  - the search looked at the frame just before this one and no hand was followed for
///    kRecentHandFrames frames (`handSeenRecently` false): while the picture keeps changing with
///    no hand in it, every other frame is searched, so a hand that comes into view is found
///    on its first frame or the next. A hand lost a moment ago is looked for on every frame.
bool shouldSearch(const std::optional<LastSearch>& last, const Thumbnail& current, bool handJustLost,
                  bool handSeenRecently);

}  // namespace vanto::palmsearch
