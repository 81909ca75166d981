// When the palm detector may skip a frame: still scenes with fresh sensor noise against
// hands coming into view, time, lost hands and new frame sizes.
#include <gtest/gtest.h>

#include <random>

#include "Vision/PalmSearchGate.h"

namespace vanto::palmsearch {
namespace {

/// A room with nobody in front: a shaded wall, a window and a desk (BGRA).
std::vector<std::uint8_t> roomPixels(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[4 * (static_cast<std::size_t>(y) * width + x)];
            const double shade = 1 - 0.3 * x / width;
            double r = 214 * shade, g = 204 * shade, b = 186 * shade;
            if (x > width / 10 && x < width / 3 && y > height / 10 && y < height / 2) r = 236, g = 242, b = 250;
            if (y > height * 3 / 4) r = 150 * shade, g = 115 * shade, b = 85 * shade;
            p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r), p[3] = 255;
        }
    }
    return pixels;
}

/// The room as one frame of a webcam: fresh Gaussian noise of `sigma` grey levels on every
/// channel of every pixel; with a hand-sized patch of skin (an ellipse a ninth of the frame
/// wide) in its lower right corner when asked.
PixelBuffer frame(int width, int height, double sigma, unsigned seed, bool handInCorner = false) {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(roomPixels(width, height));
    if (handInCorner) {
        const double cx = width * 0.88, cy = height * 0.8, rx = width / 18.0, ry = height / 9.0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if ((x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) > 1) continue;
                std::uint8_t* p = &(*pixels)[4 * (static_cast<std::size_t>(y) * width + x)];
                p[0] = 140, p[1] = 160, p[2] = 205;
            }
        }
    }
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    for (std::size_t i = 0; i < pixels->size(); ++i) {
        if (i % 4 == 3) continue;
        (*pixels)[i] = static_cast<std::uint8_t>(std::clamp((*pixels)[i] + noise(random), 0.0, 255.0));
    }
    return PixelBuffer{width, height, static_cast<std::size_t>(width) * 4, std::move(pixels)};
}

std::optional<LastSearch> searched(const PixelBuffer& picture, bool foundNothing, double secondsAgo,
                                   int framesAgo = 3) {
    return LastSearch{makeThumbnail(picture), foundNothing, secondsAgo, framesAgo};
}

TEST(PalmSearchGate, SkipsOnlyAStillPictureThatHeldNoPalm) {
    const PixelBuffer first = frame(640, 480, 3, 1);
    const struct {
        const char* name;
        std::optional<LastSearch> last;
        PixelBuffer current;
        bool handJustLost;
        bool search;
        bool handSeenRecently = false;
    } cases[] = {
        {"still scene, fresh noise", searched(first, true, 0.1), frame(640, 480, 3, 2), false, false},
        {"still scene, noisier sensor", searched(frame(640, 480, 4, 3), true, 0.4), frame(640, 480, 4, 4), false,
         false},
        {"still 1280x720 scene", searched(frame(1280, 720, 3, 5), true, 0.2), frame(1280, 720, 3, 6), false, false},
        {"a hand in a corner", searched(first, true, 0.1), frame(640, 480, 3, 2, true), false, true},
        {"half a second since the search", searched(first, true, 0.5), frame(640, 480, 3, 2), false, true},
        {"a followed hand just lost", searched(first, true, 0.1), frame(640, 480, 3, 2), true, true},
        {"first frame of the series", std::nullopt, frame(640, 480, 3, 2), false, true},
        {"the frame size changed", searched(first, true, 0.1), frame(320, 240, 3, 2), false, true},
        {"the last search found a palm", searched(first, false, 0.03), frame(640, 480, 3, 2), false, true},
        // A picture that keeps changing with no hand in it: every other frame is searched.
        {"a change just after a search that found nothing", searched(first, true, 0.03, 1),
         frame(640, 480, 3, 2, true), false, false},
        {"a change two frames after a search that found nothing", searched(first, true, 0.07, 2),
         frame(640, 480, 3, 2, true), false, true},
        {"just after a search that found a palm", searched(first, false, 0.03, 1), frame(640, 480, 3, 2, true), false,
         true},
        {"a followed hand lost just after a search", searched(first, true, 0.03, 1), frame(640, 480, 3, 2), true,
         true},
        {"the frame size changed just after a search", searched(first, true, 0.03, 1), frame(320, 240, 3, 2), false,
         true},
        {"a change just after a search, a hand followed a moment ago", searched(first, true, 0.03, 1),
         frame(640, 480, 3, 2, true), false, true, true},
        {"a still scene, a hand followed a moment ago", searched(first, true, 0.1), frame(640, 480, 3, 2), false, false,
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shouldSearch(c.last, makeThumbnail(c.current), c.handJustLost, c.handSeenRecently), c.search)
            << c.name;
    }
}

TEST(PalmSearchGate, NoiseStaysFarBelowTheThresholdAndAHandFarAbove) {
    // A dozen frames of a still scene at a noisy webcam's σ: no cell of any of them strays half the
    // threshold from the first; the hand moves its cells by many times the threshold.
    const Thumbnail first = makeThumbnail(frame(640, 480, 4, 100));
    for (unsigned seed = 101; seed < 113; ++seed) {
        EXPECT_LT(difference(first, makeThumbnail(frame(640, 480, 4, seed))), kStillSceneDifference / 2) << seed;
    }
    EXPECT_GT(difference(first, makeThumbnail(frame(640, 480, 4, 200, true))), 4 * kStillSceneDifference);
}

TEST(PalmSearchGate, ThumbnailsOfTinyAndOddFrames) {
    // Frames smaller than the thumbnail, or with rows longer than their pixels, still yield
    // every cell from the frame's own pixels.
    const Thumbnail tiny = makeThumbnail(PixelBuffer::filled(5, 3, 40, 80, 120));
    for (float grey : tiny.grey) EXPECT_FLOAT_EQ(grey, 80.0f);
    auto padded = std::make_shared<std::vector<std::uint8_t>>(64 * 48 * 4 + 16 * 48, 255);
    for (int y = 0; y < 48; ++y) std::fill_n(padded->begin() + y * (64 * 4 + 16), 64 * 4, std::uint8_t{10});
    const Thumbnail thumbnail = makeThumbnail(PixelBuffer{64, 48, 64 * 4 + 16, padded});
    for (float grey : thumbnail.grey) EXPECT_FLOAT_EQ(grey, 10.0f);
}

}  // namespace
}  // namespace vanto::palmsearch
