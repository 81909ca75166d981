#pragma once

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "Features/Common/ScreenServices.h"
#include "app/ShellTestSupport.h"

namespace vanto::testing {

/// Screen services that record what the screens ask for and answer as a test says.
class FakeScreenServices final : public ScreenServices {
public:
    // What the screens did.
    std::vector<VantoSettings> saves;
    int cameraRequests = 0;
    int cameraSettingsOpened = 0;
    int accessibilitySettingsOpened = 0;
    int smoothingResets = 0;
    int updateChecks = 0;
    std::vector<ReleaseManifest> installs;
    /// Set by an install request; a test clears it to end the installation.
    bool installInProgress = false;

    // What they are told.
    CameraAuthorizationStatus cameraStatus = CameraAuthorizationStatus::notDetermined;
    /// The answer of a camera request (given on the main thread, after the request returned).
    bool cameraRequestAnswer = false;
    std::string version = "1.4.0";
    std::string commitSHA = "abc1234";

    void setUpdateStatus(AppUpdateStatus status) {
        status_ = std::move(status);
        emit updateStatusChanged();
    }

    void saveSettings(const VantoSettings& settings) override { saves.push_back(settings); }
    CameraAuthorizationStatus cameraAuthorizationStatus() const override { return cameraStatus; }
    void requestCameraAccess(QObject* context, std::function<void(bool)> answer) override {
        ++cameraRequests;
        QTimer::singleShot(0, context, [answer = std::move(answer), granted = cameraRequestAnswer] { answer(granted); });
    }
    void openCameraPrivacySettings() override { ++cameraSettingsOpened; }
    void openAccessibilitySettings() override { ++accessibilitySettingsOpened; }
    void resetSmoothing() override { ++smoothingResets; }
    AppUpdateStatus updateStatus() const override { return status_; }
    std::string currentVersion() const override { return version; }
    std::string currentCommitSHA() const override { return commitSHA; }
    void checkForUpdates() override { ++updateChecks; }
    void downloadAndInstallUpdate(const ReleaseManifest& manifest) override {
        if (installInProgress) return;
        installInProgress = true;
        installs.push_back(manifest);
    }
    bool isUpdateInstallInProgress() const override { return installInProgress; }

private:
    AppUpdateStatus status_ = update_status::Idle{};
};

/// A state object over inert engine services (preferences in a temporary folder) and recording
/// screen services: the fixture of the screens' widget tests.
class ScreenFixture : public ShellFixture {
public:
    FakeScreenServices& services() { return services_; }
    /// Runs the tasks posted to the main thread (answers of requests, queued refreshes).
    static void runPostedTasks() { QCoreApplication::processEvents(); }

private:
    FakeScreenServices services_;
};

}  // namespace vanto::testing
