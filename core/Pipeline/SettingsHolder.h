#pragma once

#include <memory>
#include <mutex>

#include "Configuration/VantoSettings.h"

namespace vanto {

/// The engine's copy of the user's settings. The main thread stores every change of the
/// published settings here; the camera thread reads it. Each store publishes a new value that
/// is never changed afterwards, so a frame shares it instead of copying it; the lock is held
/// for nothing but handing the value over.
class SettingsHolder {
public:
    explicit SettingsHolder(VantoSettings value) : value_(std::make_shared<const VantoSettings>(std::move(value))) {}

    SettingsHolder(const SettingsHolder&) = delete;
    SettingsHolder& operator=(const SettingsHolder&) = delete;

    void store(const VantoSettings& value) {
        auto fresh = std::make_shared<const VantoSettings>(value);
        std::lock_guard guard(lock_);
        value_.swap(fresh);
    }

    /// The settings stored last, shared.
    std::shared_ptr<const VantoSettings> current() const {
        std::lock_guard guard(lock_);
        return value_;
    }

    VantoSettings snapshot() const { return *current(); }

private:
    mutable std::mutex lock_;
    std::shared_ptr<const VantoSettings> value_;
};

}  // namespace vanto
