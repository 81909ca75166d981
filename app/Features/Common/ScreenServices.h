#pragma once

#include <functional>
#include <string>

#include <QObject>

#include "Camera/CameraPermissionManager.h"
#include "Configuration/VantoSettings.h"
#include "Utilities/Update/ReleaseManifest.h"

namespace vanto {

/// What the screens use of the engine and the updater besides the state object: the settings
/// store, the two permission services, the pointer smoothing and the updater. `live()` is the
/// application's shared objects; widget tests hand the screens a recording fake instead, so that
/// they never touch the user's files, the camera or the network.
///
/// Everything here is called on the main thread, and `updateStatusChanged` is emitted there.
class ScreenServices : public QObject {
    Q_OBJECT
public:
    /// The application's services (created on first use, on the main thread).
    static ScreenServices& live();

    using QObject::QObject;
    ~ScreenServices() override = default;

    // Settings store.
    /// Stores the whole settings value (`VantoSettings::save()`).
    virtual void saveSettings(const VantoSettings& settings) = 0;

    // Camera access.
    virtual CameraAuthorizationStatus cameraAuthorizationStatus() const = 0;
    /// Asks for camera access and calls `answer` on the main thread once the answer is there,
    /// never before this call has returned, and not at all once `context` is gone. The answer is
    /// true only when a camera can be used now (never on a machine without one).
    virtual void requestCameraAccess(QObject* context, std::function<void(bool granted)> answer) = 0;
    /// Opens the help page on camera access.
    virtual void openCameraPrivacySettings() = 0;

    // Input-injection access.
    /// Opens the help page on input-injection access.
    virtual void openAccessibilitySettings() = 0;

    // Pointer smoothing.
    /// The engine forgets the pointer filter's history, between two frames.
    virtual void resetSmoothing() = 0;

    // Updater.
    virtual AppUpdateStatus updateStatus() const = 0;
    virtual std::string currentVersion() const = 0;
    virtual std::string currentCommitSHA() const = 0;
    /// Starts a release check that the user asked for; returns at once.
    virtual void checkForUpdates() = 0;
    /// Starts downloading and installing `manifest`'s release; returns at once. Ignored while
    /// another installation runs or waits to run.
    virtual void downloadAndInstallUpdate(const ReleaseManifest& manifest) = 0;
    /// True from the start of an installation until it has failed or finished: the screens keep
    /// their install buttons disabled meanwhile.
    virtual bool isUpdateInstallInProgress() const = 0;

signals:
    /// The updater's status changed.
    void updateStatusChanged();
};

}  // namespace vanto
