#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Vision/HandPoseDetector.h"
#include "Vision/HandRegion.h"

namespace vanto {

namespace nn {
class GraphRunner;
class Int8GraphRunner;
}

/// Which size of each model to run. The default pair is the full palm detector with
/// the lite landmark model (bench/handpose_bench, one core, with other work on the
/// machine): the landmark model runs on every frame, and the lite one takes about
/// 3.5 ms against 7 ms for the full one while placing the joints as well on the test
/// photos; the palm detector only runs while no hand is followed, and there the full
/// one (about 9.5 ms against 7.7 ms) still finds a hand at half the size in the frame
/// (scores 0.75 to 0.96 where the lite one falls to 0.15 to 0.45 and misses it), which
/// is how a hand looks at arm's length from a laptop camera.
enum class HandModelVariant { lite, full };

/// The arithmetic of both networks: single precision, or 8-bit activations and weights
/// over ranges calibrated on photos (the `<model>.ranges.json` next to each model).
enum class HandModelPrecision { float32, int8 };

/// The file of one stage's model ("palm_detection" or "hand_landmark") in that size.
std::string handModelFileName(std::string_view stage, HandModelVariant variant);

/// "fp32" or "int8".
std::string_view toString(HandModelPrecision precision);
std::optional<HandModelPrecision> handModelPrecisionFromString(std::string_view text);

/// $VANTO_HAND_PRECISION ("fp32" or "int8") when set, else 8 bits where the processor
/// runs a vector kernel set (AVX2 and up; see int8::fastKernels()) and single precision
/// elsewhere.
HandModelPrecision defaultHandModelPrecision();

/// Time the last detection spent in each stage, in milliseconds.
struct HandDetectionTimings {
    double palmMs = 0;      ///< 0 when the palm stage was skipped
    double landmarkMs = 0;  ///< all landmark runs together: crops, network, decoding
    double landmarkCropMs = 0;     ///< of which sampling the crops
    double landmarkNetworkMs = 0;  ///< of which running the network
    bool ranPalmDetection = false;
};

/// The CPU hand detector: a palm detector (SSD on a letterboxed 192 × 192 image)
/// finds new hands, the landmark model places 21 joints on a 224 × 224 crop around
/// each hand, and a followed hand's next crop comes from its last joints, so the
/// palm stage is skipped while every wanted hand is followed; it also skips a still
/// picture in which it last found no palm (PalmSearchGate.h).
class NeuralHandPoseDetector final : public HandPoseDetector {
public:
    explicit NeuralHandPoseDetector(std::filesystem::path modelDirectory,
                                    HandModelVariant palmModel = HandModelVariant::full,
                                    HandModelVariant landmarkModel = HandModelVariant::lite,
                                    HandModelPrecision precision = defaultHandModelPrecision());
    ~NeuralHandPoseDetector() override;

    /// Loads the models and runs each once (the first run is several times slower).
    /// Throws HandPoseDetectorError when a model is missing or unreadable; done by the
    /// first detection when not called before.
    void prepare();

    std::shared_ptr<HandPoseSequence> makeSequence() override;
    std::vector<HandObservation> detect(const PixelBuffer& frame, int maximumHandCount,
                                        HandPoseSequence& sequence) override;

    HandDetectionTimings lastTimings() const;
    /// The precision each network runs in once prepared: 8 bits fall back to single
    /// precision when the model's calibration is missing or made for another model
    /// (`precisionNote()` says why, for either network).
    HandModelPrecision palmPrecision() const;
    HandModelPrecision landmarkPrecision() const;
    std::string precisionNote() const;

    static constexpr double kPresenceThreshold = 0.5;

private:
    struct HandLandmarks;
    std::optional<HandLandmarks> runLandmarks(const PixelBuffer& frame, const handregion::RotatedRect& region);
    std::vector<handregion::Palm> runPalmDetection(const PixelBuffer& frame);
    void prepareLocked();

    std::filesystem::path modelDirectory_;
    HandModelVariant palmModel_;
    HandModelVariant landmarkModel_;
    mutable std::mutex lock_;
    // Each network runs in one of its two runners, the other stays empty.
    std::unique_ptr<nn::GraphRunner> palmRunner_;
    std::unique_ptr<nn::Int8GraphRunner> palmInt8Runner_;
    std::unique_ptr<nn::GraphRunner> landmarkRunner_;
    std::unique_ptr<nn::Int8GraphRunner> landmarkInt8Runner_;
    HandModelPrecision requestedPrecision_;
    std::string precisionNote_;
    std::optional<std::string> loadError_;
    HandDetectionTimings timings_;
};

}  // namespace vanto
