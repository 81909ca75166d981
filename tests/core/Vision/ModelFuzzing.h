#pragma once

// What the model fuzzer and the seeded mutation test check for each model file: it is read,
// planned and run as the hand detector does, and every failure on the way is a ModelError.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "Vision/Runtime/GraphRunner.h"

namespace vanto::testing {

struct ModelOutcome {
    bool ran = false;     ///< read, planned and run
    std::string problem;  ///< empty unless something other than a ModelError went wrong
};

inline ModelOutcome loadAndRunModel(std::span<const std::uint8_t> bytes) {
    ModelOutcome outcome;
    try {
        nn::GraphRunner runner(nn::readTfliteModel(bytes));
        for (std::size_t i = 0; i < runner.inputCount(); ++i) {
            const auto input = runner.input(i);
            std::fill(input.begin(), input.end(), 0.5f);
        }
        runner.run();
        for (std::size_t i = 0; i < runner.outputCount(); ++i) {
            std::size_t elements = 1;
            for (int dimension : runner.outputShape(i)) elements *= static_cast<std::size_t>(dimension);
            if (runner.output(i).size() != elements) outcome.problem = "an output does not match its shape";
        }
        outcome.ran = true;
    } catch (const nn::ModelError&) {
    } catch (const std::exception& error) {
        outcome.problem = std::string("not a ModelError: ") + error.what();
    }
    return outcome;
}

}  // namespace vanto::testing
