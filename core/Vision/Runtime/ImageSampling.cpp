#include "Vision/Runtime/ImageSampling.h"

#include <algorithm>
#include <cmath>

namespace vanto::nn {

void sampleRgb(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
               BorderMode border, float* rgb) {
    constexpr float kScale = 1.0f / 255.0f;
    const int lastX = frame.width - 1;
    const int lastY = frame.height - 1;
    for (int v = 0; v < height; ++v) {
        for (int u = 0; u < width; ++u, rgb += 3) {
            const double sx = outputToSource.mapX(u + 0.5, v + 0.5) - 0.5;
            const double sy = outputToSource.mapY(u + 0.5, v + 0.5) - 0.5;
            const double fx0 = std::floor(sx);
            const double fy0 = std::floor(sy);
            // Far outside (or not a number): nothing to blend.
            if (!(fx0 >= -2.0 && fx0 <= lastX + 1.0 && fy0 >= -2.0 && fy0 <= lastY + 1.0)) {
                if (border == BorderMode::zero) {
                    rgb[0] = rgb[1] = rgb[2] = 0.0f;
                    continue;
                }
            }
            const int x0 = static_cast<int>(std::clamp(fx0, -2.0, lastX + 1.0));
            const int y0 = static_cast<int>(std::clamp(fy0, -2.0, lastY + 1.0));
            const float wx = static_cast<float>(std::clamp(sx - fx0, 0.0, 1.0));
            const float wy = static_cast<float>(std::clamp(sy - fy0, 0.0, 1.0));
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
    }
}

}  // namespace vanto::nn
