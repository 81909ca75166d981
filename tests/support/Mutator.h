#pragma once

// Seeded random edits for the mutation tests of the readers of outside bytes (stored settings,
// hand models, release replies, update archives), and the corpora those tests replay.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vanto::testing {

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : random_(seed) {}

    /// A number from 0 to bound - 1.
    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }
    double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

    template <typename T>
    const T& pick(const std::vector<T>& values) {
        return values[below(values.size())];
    }

    /// A node inside `node` (the node itself included).
    nlohmann::json& randomNode(nlohmann::json& node) {
        nlohmann::json* current = &node;
        while (current->is_structured() && !current->empty() && below(3) != 0) {
            auto it = current->begin();
            std::advance(it, static_cast<long>(below(current->size())));
            current = &*it;
        }
        return *current;
    }

    /// One edit of a node of `document`: replaced by `value`, a member removed, an array element
    /// repeated, or an array's ends swapped.
    void mutateStructure(nlohmann::json& document, const nlohmann::json& value) {
        nlohmann::json& node = randomNode(document);
        switch (below(4)) {
            case 0: node = value; break;
            case 1:
                if (node.is_object() && !node.empty()) node.erase(std::next(node.begin(), static_cast<long>(below(node.size()))));
                break;
            case 2:
                if (node.is_array() && !node.empty()) node.push_back(node[below(node.size())]);
                break;
            default:
                if (node.is_array() && node.size() > 1) std::swap(node[0], node[node.size() - 1]);
                break;
        }
    }

    /// One to four edits of `text`: a byte replaced, a few removed, or one of `insertable` added.
    void mutateText(std::string& text, std::string_view insertable) {
        const std::size_t edits = 1 + below(4);
        for (std::size_t i = 0; i < edits && !text.empty(); ++i) {
            const std::size_t at = below(text.size());
            switch (below(3)) {
                case 0: text[at] = static_cast<char>(below(256)); break;
                case 1: text.erase(at, 1 + below(8)); break;
                default: text.insert(at, 1, insertable[below(insertable.size())]); break;
            }
        }
    }

    /// Up to `maximumEdits` edits of binary data: a byte replaced, a 16- or 32-bit field (an
    /// offset, size, count or index) set to one of `fields`, the data cut short, a piece of it
    /// repeated, or a piece removed.
    template <typename Bytes>
    void mutateBytes(Bytes& bytes, const std::vector<std::uint32_t>& fields, std::size_t maximumEdits) {
        const std::size_t edits = 1 + below(maximumEdits);
        for (std::size_t i = 0; i < edits && bytes.size() > 8; ++i) {
            const std::size_t at = below(bytes.size());
            switch (below(5)) {
                case 0: bytes[at] = static_cast<typename Bytes::value_type>(below(256)); break;
                case 1: {
                    const std::uint32_t value = pick(fields);
                    const std::size_t width = below(2) == 0 ? 2 : 4;
                    if (at + width <= bytes.size()) std::memcpy(bytes.data() + at, &value, width);
                    break;
                }
                case 2: bytes.resize(at); break;
                case 3: {
                    const std::size_t from = below(bytes.size());
                    const Bytes piece(bytes.begin() + static_cast<long>(from),
                                      bytes.begin() + static_cast<long>(std::min(bytes.size(), from + 1 + below(64))));
                    bytes.insert(bytes.begin() + static_cast<long>(at), piece.begin(), piece.end());
                    break;
                }
                default:
                    bytes.erase(bytes.begin() + static_cast<long>(at),
                                bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 1 + below(64))));
                    break;
            }
        }
    }

private:
    std::mt19937_64 random_;
};

/// The files of a fuzzer's seed corpus folder, in name order.
inline std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace vanto::testing
