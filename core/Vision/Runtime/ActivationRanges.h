#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vanto::nn {

class GraphRunner;

/// The smallest and largest value one tensor took.
struct ValueRange {
    float minimum = 0;
    float maximum = 0;

    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

/// The ranges a model's computed tensors took on calibration pictures, by tensor
/// name, and the SHA-256 of the model file they were measured with. Stored as JSON:
///   {"model": "<sha256>", "ranges": {"<tensor>": [minimum, maximum], ...}}
struct ActivationRanges {
    std::string modelSha256;
    std::map<std::string, ValueRange> ranges;

    /// Widens the ranges by every computed tensor of the runner's last run (the runner
    /// must keep all its values).
    void widen(const GraphRunner& runner);

    friend bool operator==(const ActivationRanges&, const ActivationRanges&) = default;
};

/// The calibration stored next to a model: "hand_landmark_lite.tflite" → "hand_landmark_lite.ranges.json".
std::filesystem::path activationRangesFile(const std::filesystem::path& model);

/// Throws ModelError when the file is missing or malformed.
ActivationRanges readActivationRanges(const std::filesystem::path& path);
/// Throws ModelError when the file cannot be written.
void writeActivationRanges(const std::filesystem::path& path, const ActivationRanges& ranges);

}  // namespace vanto::nn
