#pragma once

#include <atomic>

#include "App/CoordinatorServices.h"
#include "support/FakeTrackingEngine.h"

namespace vanto::testing {

/// The coordinator's services as fakes: the engine the test scripts (nothing attached until it
/// says otherwise) and the updater's automatic checks, counted.
class FakeCoordinatorServices : public FakeTrackingEngine {
public:
    CoordinatorServices coordinatorServices(
        const VantoSettings& stored = {},
        double terminationWaitSeconds = TrackingSessionServices::kTerminationWaitSeconds) {
        return CoordinatorServices{
            .engine = services(terminationWaitSeconds), .storedSettings = stored, .updates = updates_};
    }

    int updateChecks() const { return updates_.starts.load(); }

private:
    struct CountingUpdateChecks final : AutomaticUpdateChecks {
        std::atomic<int> starts{0};
        void startAutomaticUpdateChecks() override { ++starts; }
    } updates_;
};

}  // namespace vanto::testing
