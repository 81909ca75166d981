#pragma once

namespace vanto {

/// The speed-dependent gain of trackpad motion: slow motion is slowed down, fast motion sped up.
namespace cursor_acceleration {

inline constexpr double kRestGain = 0.55;
inline constexpr double kFirstKneePoints = 12.0;
inline constexpr double kSecondKneePoints = 50.0;
inline constexpr double kSecondKneeGain = 1.5;
inline constexpr double kPointsPerGainAboveSecondKnee = 45.0;
inline constexpr double kMaximumGain = 3.2;

/// Gain for a motion of `speedPoints` screen points in one frame; continuous at both knees.
constexpr double adaptiveGain(double speedPoints) {
    if (speedPoints < kFirstKneePoints) return kRestGain + (1.0 - kRestGain) * speedPoints / kFirstKneePoints;
    if (speedPoints < kSecondKneePoints) {
        return 1.0 + (kSecondKneeGain - 1.0) * (speedPoints - kFirstKneePoints) / (kSecondKneePoints - kFirstKneePoints);
    }
    const double gain = kSecondKneeGain + (speedPoints - kSecondKneePoints) / kPointsPerGainAboveSecondKnee;
    return gain < kMaximumGain ? gain : kMaximumGain;
}

}  // namespace cursor_acceleration

}  // namespace vanto
