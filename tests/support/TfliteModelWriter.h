#pragma once

// Writes graphs as TFLite flatbuffers laid out like the shipped hand models (operator
// codes, one buffer per constant after the empty buffer 0, options tables), so that tests
// and the model fuzzer can start from small models of the real structure.

#include <cstdint>
#include <string>
#include <vector>

#include "Vision/Runtime/Graph.h"

namespace vanto::testing {

/// The model file of `graph`. With `halfPrecisionWeights`, float constants are stored as
/// float16 tensors that a DEQUANTIZE operation turns into the graph's constants, as in the
/// shipped models.
std::vector<std::uint8_t> writeTfliteModel(const nn::Graph& graph, bool halfPrecisionWeights = false);

struct NamedModel {
    std::string name;
    nn::Graph graph;
    bool halfPrecisionWeights = false;
};

/// Small runnable graphs shaped like the palm detector (convolutions with PRELU, residual
/// additions, pooling, channel padding, resizing, reshaped and concatenated heads) and the
/// landmark model (mean, fully connected heads, logistic), and one with every option the
/// reader knows (valid padding, dilation, depth multiplier, aligned corners).
std::vector<NamedModel> seedModels();

}  // namespace vanto::testing
