#pragma once

#include "Configuration/VantoSettings.h"
#include "Pipeline/TrackingSession.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

/// Starts the updater's automatic release checks.
class AutomaticUpdateChecks {
public:
    virtual ~AutomaticUpdateChecks() = default;
    /// Called once, when the coordinator is created.
    virtual void startAutomaticUpdateChecks() = 0;
};

/// Everything the coordinator drives: the engine of its tracking session, the settings it starts
/// from and the updater. `live()` is the process's own; tests give fakes (every service must be
/// given, and must outlive the coordinator).
struct CoordinatorServices {
    /// The hand-pose service of the process: one hand, joints under 0.4 confidence dropped.
    static const VisionConfiguration kVisionConfiguration;

    /// Camera, hand pose, recogniser, input controllers, permissions, desktop idle inhibition,
    /// pointer panel and diagnostics.
    TrackingSessionServices engine;
    /// The settings at start-up: the stored ones.
    VantoSettings storedSettings;
    AutomaticUpdateChecks& updates;

    /// The engine services of the process, with the settings loaded from the user defaults. The
    /// services are made on the first call and kept for the life of the process.
    static CoordinatorServices live();
};

}  // namespace vanto
