#pragma once

#include <cstdint>

#include "Camera/PixelBuffer.h"

namespace vanto::nn {

/// Maps a point of the output image to the source frame, both in continuous
/// pixel coordinates (pixel centres at i + 0.5):
/// source = (a·u + b·v + tx, c·u + d·v + ty).
struct AffineTransform {
    double a = 1, b = 0, tx = 0;
    double c = 0, d = 1, ty = 0;

    double mapX(double u, double v) const { return a * u + b * v + tx; }
    double mapY(double u, double v) const { return c * u + d * v + ty; }
};

enum class BorderMode { zero, replicate };

/// Fills `rgb` (width × height × 3 floats in [0, 1], rows from the top) with the
/// BGRA frame sampled bilinearly through `outputToSource`.
void sampleRgb(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
               BorderMode border, float* rgb);
/// The same samples as bytes (value · 255 rounded to the nearest, ties to even).
void sampleRgb(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
               BorderMode border, std::uint8_t* rgb);

namespace detail {
/// The byte samples of a turned crop with replicated borders in AVX-512 and in AVX2
/// (defined in the files built for them; only called on processors that have them). The
/// AVX2 form gives the portable bytes.
void sampleTurnedBytesAvx512(const std::uint8_t* pixels, std::size_t bytesPerRow, int frameWidth, int frameHeight,
                             const AffineTransform& outputToSource, int width, int height, std::uint8_t* rgb);
void sampleTurnedBytesAvx2(const std::uint8_t* pixels, std::size_t bytesPerRow, int frameWidth, int frameHeight,
                           const AffineTransform& outputToSource, int width, int height, std::uint8_t* rgb);
/// Bilinear byte samples along one output row in AVX2, eight at a time (defined in the file
/// built for it; only called on processors that have it): sample i blends the two pixels
/// from byte offsets[i] on of the frame rows at `top` and `top + bytesPerRow` with the
/// horizontal weight wx[i] and the vertical weight `wy`, as the portable blend does. Returns
/// the samples written, `count` rounded down to eight; the output may be written past them
/// up to `end`.
int blendRowBytesAvx2(const std::uint8_t* top, std::size_t bytesPerRow, const int* offsets, const float* wx, float wy,
                      int count, std::uint8_t* rgb, const std::uint8_t* end);
/// Reads the frame's rows under a crop in order, so the hardware fetches them ahead of
/// the vector forms' gathers.
void warmUpCrop(const std::uint8_t* pixels, std::size_t bytesPerRow, int frameWidth, int frameHeight,
                const AffineTransform& t, int width, int height);
/// The portable byte samples, whatever the processor has.
void sampleRgbPortable(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
                       BorderMode border, std::uint8_t* rgb);
}  // namespace detail

}  // namespace vanto::nn
