#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Vision/HandPoseDetector.h"
#include "Vision/HandRegion.h"

namespace vanto {

namespace nn {
class GraphRunner;
}

/// Which size of the two models to run. The lite pair is the default: on one core
/// a followed hand costs about 3 ms with the lite landmark model against about 6.5 ms
/// with the full one, and a frame with palm detection about 10 ms against 17 ms
/// (bench/handpose_bench), which keeps a 30 frames-per-second camera far from dropping
/// frames while the lite models still place the joints well on hands at arm's length.
enum class HandModelVariant { lite, full };

/// Time the last detection spent in each stage, in milliseconds.
struct HandDetectionTimings {
    double palmMs = 0;      ///< 0 when the palm stage was skipped
    double landmarkMs = 0;  ///< all landmark runs together
    bool ranPalmDetection = false;
};

/// The CPU hand detector: a palm detector (SSD on a letterboxed 192 × 192 image)
/// finds new hands, the landmark model places 21 joints on a 224 × 224 crop around
/// each hand, and a followed hand's next crop comes from its last joints, so the
/// palm stage is skipped while every wanted hand is followed.
class NeuralHandPoseDetector final : public HandPoseDetector {
public:
    explicit NeuralHandPoseDetector(std::filesystem::path modelDirectory,
                                    HandModelVariant palmModel = HandModelVariant::lite,
                                    HandModelVariant landmarkModel = HandModelVariant::lite);
    ~NeuralHandPoseDetector() override;

    /// Loads the models and runs each once (the first run is several times slower).
    /// Throws HandPoseDetectorError when a model is missing or unreadable; done by the
    /// first detection when not called before.
    void prepare();

    std::shared_ptr<HandPoseSequence> makeSequence() override;
    std::vector<HandObservation> detect(const PixelBuffer& frame, int maximumHandCount,
                                        HandPoseSequence& sequence) override;

    HandDetectionTimings lastTimings() const;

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
    std::unique_ptr<nn::GraphRunner> palmRunner_;
    std::unique_ptr<nn::GraphRunner> landmarkRunner_;
    std::optional<std::string> loadError_;
    HandDetectionTimings timings_;
};

}  // namespace vanto
