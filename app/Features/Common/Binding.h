#pragma once

#include <functional>
#include <utility>

namespace vanto {

/// A two-way binding: reads and writes a value that lives with its owner (a field of the state
/// object, a flag of a view). Views that are given one redraw when their owner tells them to.
template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    T operator()() const { return get(); }

    /// A binding to a plain variable (tests, previews); the variable must outlive the binding.
    static Binding to(T& storage) {
        return Binding{[&storage] { return storage; }, [&storage](T value) { storage = std::move(value); }};
    }
};

}  // namespace vanto
