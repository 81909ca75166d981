/*
 * Gathers, stores and loads the smallest and largest value each computed tensor reached during
 * calibration runs. Calling widen after each calibration picture leaves the union of all runs'
 * ranges, keyed by tensor name; writeActivationRanges stores that beside the model and
 * readActivationRanges loads it back. Every JSON or range fault on reading becomes a ModelError
 * naming the file.
 */
#include "Vision/Runtime/ActivationRanges.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Vision/Runtime/GraphRunner.h"

namespace vanto::nn {

void ActivationRanges::widen(const GraphRunner& runner) {
    const Graph& graph = runner.graph();
    for (const auto& operation : graph.operations) {
        // Only each operation's first output is measured; graph inputs and constants are never
        // widened.
        const int index = operation.outputs[0];
        const auto values = runner.value(index);
        // A tensor the runner did not keep comes back empty and is skipped, leaving its range
        // unchanged.
        if (values.empty()) continue;
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        const std::string& name = graph.tensors[static_cast<std::size_t>(index)].name;
        const auto found = ranges.find(name);
        if (found == ranges.end()) {
            // The first run that sees a tensor sets its range; later runs can only widen it.
            ranges[name] = {*low, *high};
        } else {
            found->second.minimum = std::min(found->second.minimum, *low);
            found->second.maximum = std::max(found->second.maximum, *high);
        }
    }
}

std::filesystem::path activationRangesFile(const std::filesystem::path& model) {
    return model.parent_path() / (model.stem().string() + ".ranges.json");
}

ActivationRanges readActivationRanges(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) throw ModelError("cannot open calibration " + path.string());
    try {
        const auto json = nlohmann::json::parse(file);
        ActivationRanges result;
        result.modelSha256 = json.at("model").get<std::string>();
        for (const auto& [name, pair] : json.at("ranges").items()) {
            // A pair shorter than two entries throws a JSON error from at(); the size check below
            // also rejects longer ones, and an inverted or infinite range is refused.
            const ValueRange range{pair.at(0).get<float>(), pair.at(1).get<float>()};
            if (pair.size() != 2 || !std::isfinite(range.minimum) || !std::isfinite(range.maximum) ||
                range.minimum > range.maximum) {
                throw ModelError("bad range of " + name);
            }
            result.ranges[name] = range;
        }
        return result;
    } catch (const nlohmann::json::exception& error) {
        throw ModelError("calibration " + path.filename().string() + " is malformed: " + error.what());
    } catch (const ModelError& error) {
        throw ModelError("calibration " + path.filename().string() + ": " + error.what());
    }
}

void writeActivationRanges(const std::filesystem::path& path, const ActivationRanges& ranges) {
    // One tensor a line.
    std::string text = "{\n \"model\": " + nlohmann::json(ranges.modelSha256).dump() + ",\n \"ranges\": {";
    const char* separator = "\n";
    for (const auto& [name, range] : ranges.ranges) {
        text += separator;
        // The map iterates in name order, so writing the same ranges twice yields identical files.
        text += "  " + nlohmann::json(name).dump() + ": " + nlohmann::json({range.minimum, range.maximum}).dump();
        separator = ",\n";
    }
    text += "\n }\n}\n";
    std::ofstream file(path);
    file << text;
    // The stream is checked after the write, so a failed open or a failed write both throw.
    if (!file) throw ModelError("cannot write calibration " + path.string());
}

}  // namespace vanto::nn
