#pragma once

#include <memory>

#include "App/AppLifecycleManager.h"
#include "Utilities/UserDefaults.h"
#include "app/CoordinatorTestSupport.h"
#include "app/WidgetTestSupport.h"
#include "support/TemporaryDirectory.h"

namespace vanto::testing {

/// A state object over an engine with nothing attached, with its preferences in a temporary folder.
class ShellFixture {
public:
    ShellFixture() {
        widgetApplication();
        UserDefaults::standard().setFilePath(directory_ / "defaults.json");
        appState_ = std::make_unique<AppLifecycleManager>(engine_.coordinatorServices());
    }
    ~ShellFixture() { appState_.reset(); }

    AppLifecycleManager& appState() { return *appState_; }
    /// The settings as saved in the preferences.
    VantoSettings savedSettings() const {
        UserDefaults::standard().reload();
        return VantoSettings::load();
    }
    const std::filesystem::path& directory() const { return directory_.path(); }

private:
    TemporaryDirectory directory_;
    FakeCoordinatorServices engine_;
    std::unique_ptr<AppLifecycleManager> appState_;
};

}  // namespace vanto::testing
