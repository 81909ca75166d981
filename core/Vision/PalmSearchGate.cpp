/*
 * Turns a frame into a 32 × 24 grid of mean grey levels, compares two grids by their largest cell
 * change, and uses that change with the last search's outcome, age and frame distance to decide
 * whether the palm detector runs on the current frame. The caller keeps the searched frame's
 * thumbnail in LastSearch so the next call can compare against it.
 */
#include "Vision/PalmSearchGate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vanto::palmsearch {
namespace {

/// Pixels sampled along each side of a cell.
constexpr int kSamplesPerSide = 10;

}  // namespace

Thumbnail makeThumbnail(const PixelBuffer& frame) {
    Thumbnail thumbnail;
    thumbnail.frameWidth = frame.width;
    thumbnail.frameHeight = frame.height;
    // An invalid frame still records its size but leaves every cell at 0.
    if (!frame.isValid()) return thumbnail;
    for (int row = 0; row < Thumbnail::kRows; ++row) {
        // Integer division spreads the rows evenly: at 480 pixels high each of the 24 rows spans
        // 20 pixels, so stepY is 2 and 10 rows are sampled; the max keeps a cell at least one
        // pixel tall when the frame has fewer rows than the grid.
        const int top = row * frame.height / Thumbnail::kRows;
        const int bottom = std::max(top + 1, (row + 1) * frame.height / Thumbnail::kRows);
        const int stepY = std::max(1, (bottom - top) / kSamplesPerSide);
        for (int column = 0; column < Thumbnail::kColumns; ++column) {
            const int left = column * frame.width / Thumbnail::kColumns;
            const int right = std::max(left + 1, (column + 1) * frame.width / Thumbnail::kColumns);
            const int stepX = std::max(1, (right - left) / kSamplesPerSide);
            unsigned sum = 0;
            unsigned count = 0;
            // Samples centred in the cell; a frame smaller than the thumbnail repeats its pixels.
            for (int y = top + (bottom - top - 1) % stepY / 2; y < bottom && y < frame.height; y += stepY) {
                const std::uint8_t* pixels = frame.row(y);
                for (int x = left + (right - left - 1) % stepX / 2; x < right && x < frame.width; x += stepX) {
                    const std::uint8_t* pixel = pixels + 4 * static_cast<std::size_t>(x);
                    // Each sample weighs green twice, so one pixel adds at most 1020; dividing by
                    // 4 × count below brings the mean back to 0–255.
                    sum += pixel[0] + 2u * pixel[1] + pixel[2];
                    ++count;
                }
            }
            // A cell with no sample is stored as 0 rather than dividing by zero.
            thumbnail.grey[static_cast<std::size_t>(row * Thumbnail::kColumns + column)] =
                count ? static_cast<float>(sum) / (4.0f * static_cast<float>(count)) : 0.0f;
        }
    }
    return thumbnail;
}

double difference(const Thumbnail& a, const Thumbnail& b) {
    // Sizes that differ give infinity, which shouldSearch treats as a reason to search.
    if (a.frameWidth != b.frameWidth || a.frameHeight != b.frameHeight) {
        return std::numeric_limits<double>::infinity();
    }
    float largest = 0;
    for (std::size_t i = 0; i < a.grey.size(); ++i) largest = std::max(largest, std::abs(a.grey[i] - b.grey[i]));
    return largest;
}

bool shouldSearch(const std::optional<LastSearch>& last, const Thumbnail& current, bool handJustLost,
                  bool handSeenRecently) {
    // A lost hand, no earlier search, or an earlier search that found a palm always searches
    // before any picture comparison.
    if (handJustLost || !last || !last->foundNothing) return true;
    // Written as a negated comparison so a NaN age also forces a search.
    if (!(last->secondsAgo < kLongestSkipSeconds)) return true;
    const double change = difference(last->thumbnail, current);
    if (!std::isfinite(change)) return true;  // another frame size
    // Right after a searched frame with no recent hand, the frame is skipped whatever its change,
    // so a changing scene is searched every other frame.
    if (last->framesAgo <= 1 && !handSeenRecently) return false;
    // Otherwise the frame is skipped only when every cell moved by less than
    // kStillSceneDifference.
    return !(change < kStillSceneDifference);
}

}  // namespace vanto::palmsearch
