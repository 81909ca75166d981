// Writes the seed corpus of the model fuzzer: `WriteModelSeeds FOLDER` puts one small model per
// seed graph there (see tests/support/TfliteModelWriter.h).
#include <fstream>
#include <iostream>

#include "support/TfliteModelWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: WriteModelSeeds FOLDER\n";
        return 2;
    }
    for (const auto& model : vanto::testing::seedModels()) {
        const auto bytes = vanto::testing::writeTfliteModel(model.graph, model.halfPrecisionWeights);
        const std::string file = std::string(argv[1]) + "/" + model.name + ".tflite";
        std::ofstream output(file, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!output) {
            std::cerr << "cannot write " << file << "\n";
            return 1;
        }
        std::cout << file << ": " << bytes.size() << " bytes\n";
    }
    return 0;
}
