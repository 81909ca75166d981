#include "Vision/HandPoseDetector.h"

namespace vanto {
namespace {

class NeuralHandPoseSequence final : public HandPoseSequence {};

class NeuralHandPoseDetector final : public HandPoseDetector {
public:
    explicit NeuralHandPoseDetector(std::filesystem::path modelDirectory) : modelDirectory_(std::move(modelDirectory)) {}

    std::shared_ptr<HandPoseSequence> makeSequence() override { return std::make_shared<NeuralHandPoseSequence>(); }

    std::vector<HandObservation> detect(const PixelBuffer&, int, HandPoseSequence&) override {
        throw HandPoseDetectorError("the hand models in " + modelDirectory_.string() + " cannot be run yet");
    }

private:
    std::filesystem::path modelDirectory_;
};

}  // namespace

std::shared_ptr<HandPoseDetector> makeNeuralHandPoseDetector(std::filesystem::path modelDirectory) {
    return std::make_shared<NeuralHandPoseDetector>(std::move(modelDirectory));
}

}  // namespace vanto
