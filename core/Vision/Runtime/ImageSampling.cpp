#include "Vision/Runtime/ImageSampling.h"

#include <algorithm>
#include <cmath>

namespace vanto::nn {
namespace {

constexpr float kScale = 1.0f / 255.0f;

/// Bilinear sample at (sx, sy) (pixel centres at integers) near or beyond the edges.
void sampleAtEdge(const PixelBuffer& frame, float sx, float sy, BorderMode border, float* rgb) {
    const int lastX = frame.width - 1;
    const int lastY = frame.height - 1;
    if (!(sx > -2.0f && sx < lastX + 2.0f && sy > -2.0f && sy < lastY + 2.0f)) {
        // Far outside (or not a number).
        if (border == BorderMode::zero) {
            rgb[0] = rgb[1] = rgb[2] = 0.0f;
            return;
        }
        sx = std::isnan(sx) ? 0.0f : std::clamp(sx, -1.0f, lastX + 1.0f);
        sy = std::isnan(sy) ? 0.0f : std::clamp(sy, -1.0f, lastY + 1.0f);
    }
    const float fx0 = std::floor(sx);
    const float fy0 = std::floor(sy);
    const int x0 = static_cast<int>(fx0);
    const int y0 = static_cast<int>(fy0);
    const float wx = sx - fx0;
    const float wy = sy - fy0;
    float sum[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        int x = x0 + (k & 1);
        int y = y0 + (k >> 1);
        const float weight = ((k & 1) ? wx : 1.0f - wx) * ((k >> 1) ? wy : 1.0f - wy);
        if (x < 0 || x > lastX || y < 0 || y > lastY) {
            if (border == BorderMode::zero) continue;
            x = std::clamp(x, 0, lastX);
            y = std::clamp(y, 0, lastY);
        }
        const std::uint8_t* pixel = frame.row(y) + 4 * x;
        sum[0] += weight * pixel[2];
        sum[1] += weight * pixel[1];
        sum[2] += weight * pixel[0];
    }
    rgb[0] = sum[0] * kScale;
    rgb[1] = sum[1] * kScale;
    rgb[2] = sum[2] * kScale;
}

}  // namespace

void sampleRgb(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
               BorderMode border, float* rgb) {
    const int lastX = frame.width - 1;
    const int lastY = frame.height - 1;
    const auto stride = static_cast<std::ptrdiff_t>(frame.bytesPerRow);
    const std::uint8_t* base = frame.pixels->data();
    const auto stepX = static_cast<float>(outputToSource.a);
    const auto stepY = static_cast<float>(outputToSource.c);
    for (int v = 0; v < height; ++v) {
        float sx = static_cast<float>(outputToSource.mapX(0.5, v + 0.5) - 0.5);
        float sy = static_cast<float>(outputToSource.mapY(0.5, v + 0.5) - 0.5);
        for (int u = 0; u < width; ++u, rgb += 3, sx += stepX, sy += stepY) {
            // Inside: all four neighbours exist.
            if (sx >= 0.0f && sy >= 0.0f && sx < static_cast<float>(lastX) && sy < static_cast<float>(lastY)) {
                const int x0 = static_cast<int>(sx);
                const int y0 = static_cast<int>(sy);
                const float wx = sx - static_cast<float>(x0);
                const float wy = sy - static_cast<float>(y0);
                const std::uint8_t* top = base + y0 * stride + 4 * x0;
                const std::uint8_t* bottom = top + stride;
                const float w00 = (1.0f - wx) * (1.0f - wy) * kScale;
                const float w01 = wx * (1.0f - wy) * kScale;
                const float w10 = (1.0f - wx) * wy * kScale;
                const float w11 = wx * wy * kScale;
                rgb[0] = w00 * top[2] + w01 * top[6] + w10 * bottom[2] + w11 * bottom[6];
                rgb[1] = w00 * top[1] + w01 * top[5] + w10 * bottom[1] + w11 * bottom[5];
                rgb[2] = w00 * top[0] + w01 * top[4] + w10 * bottom[0] + w11 * bottom[4];
            } else {
                sampleAtEdge(frame, sx, sy, border, rgb);
            }
        }
    }
}

}  // namespace vanto::nn
