#pragma once

#include <mutex>

#include "Configuration/VantoSettings.h"

namespace vanto {

/// The engine's copy of the user's settings. The main thread stores every change of the
/// published settings here; the camera thread reads it. The value is only ever copied whole,
/// and the lock is held for nothing but that copy.
class SettingsHolder {
public:
    explicit SettingsHolder(VantoSettings value) : value_(std::move(value)) {}

    SettingsHolder(const SettingsHolder&) = delete;
    SettingsHolder& operator=(const SettingsHolder&) = delete;

    void store(const VantoSettings& value) {
        std::lock_guard guard(lock_);
        value_ = value;
    }

    VantoSettings snapshot() const {
        std::lock_guard guard(lock_);
        return value_;
    }

private:
    mutable std::mutex lock_;
    VantoSettings value_;
};

}  // namespace vanto
