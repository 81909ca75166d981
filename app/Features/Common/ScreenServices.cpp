/*
 * Implements the screens' services over the application's shared objects by forwarding each call
 * to a process-wide manager: camera and accessibility permissions, the gesture recognizer's
 * smoother, and the updater. The updater is reached through an `UpdaterObserver`, whose `changed`
 * signal is relayed as `updateStatusChanged`. `live()` builds the single instance on its first
 * call.
 */
#include "Features/Common/ScreenServices.h"

#include <QPointer>
#include <QTimer>

#include "Gestures/GestureRecognizer.h"
#include "Input/AccessibilityPermissionManager.h"
#include "Update/UpdaterConnection.h"

namespace vanto {

namespace {

/// The screens' services over the process's shared engine objects and updater.
class LiveScreenServices final : public ScreenServices {
public:
    LiveScreenServices() : updaterObserver_(AppUpdateManager::shared(), this) {
        // Relaying the observer's signal lets screens listen to this one object rather than to the
        // updater itself.
        connect(&updaterObserver_, &UpdaterObserver::changed, this, &ScreenServices::updateStatusChanged);
    }

    void saveSettings(const VantoSettings& settings) override { settings.save(); }

    CameraAuthorizationStatus cameraAuthorizationStatus() const override {
        return CameraPermissionManager::shared().status();
    }

    void requestCameraAccess(QObject* context, std::function<void(bool)> answer) override {
        // The answer is there at once on Linux; it still reaches the caller as a later task.
        QTimer::singleShot(0, context, [answer = std::move(answer)] {
            // The manager is asked only when the deferred task runs, not during
            // `requestCameraAccess`. Because the timer is bound to `context`, the task is dropped
            // if `context` is destroyed first.
            answer(CameraPermissionManager::shared().askForAccess());
        });
    }

    void openCameraPrivacySettings() override { CameraPermissionManager::shared().openSystemSettingsCameraPrivacy(); }

    void openAccessibilitySettings() override {
        AccessibilityPermissionManager::shared().openAccessibilitySettings();
    }

    void resetSmoothing() override { GestureRecognizer::shared().smoother().reset(); }

    AppUpdateStatus updateStatus() const override { return updater().status(); }
    std::string currentVersion() const override { return updater().currentVersion(); }
    std::string currentCommitSHA() const override { return updater().currentCommitSHA(); }
    void checkForUpdates() override { updater().checkForUpdatesAsync(false); }
    void downloadAndInstallUpdate(const ReleaseManifest& manifest) override {
        updater().downloadAndInstallUpdateAsync(manifest);
    }
    bool isUpdateInstallInProgress() const override { return updater().isInstallInProgress(); }

private:
    // Every updater call goes through the observer's updater, so the status that is read is the
    // one whose changes are signalled.
    AppUpdateManager& updater() const { return updaterObserver_.updater(); }

    UpdaterObserver updaterObserver_;
};

}  // namespace

ScreenServices& ScreenServices::live() {
    // The function-local static is initialised once, and the heap object is never deleted, so no
    // destructor runs for it at exit.
    static LiveScreenServices* services = new LiveScreenServices;
    return *services;
}

}  // namespace vanto
