#pragma once

#include <QObject>

#include "Utilities/Update/AppUpdateManager.h"

namespace vanto {

/// Connects the updater to the Qt application: its observers and its request to end
/// the application run on the main thread, and that request ends the event loop (so
/// the application's normal quit path runs before the bundle exchange starts).
/// Call once, after the QApplication exists.
void connectUpdaterToApplication(AppUpdateManager& updater = AppUpdateManager::shared());

/// A widget's view of the updater: `changed` is emitted on the main thread after every
/// change of its status, automatic-check switch or last check date. Read the values from
/// `updater()`; start checks and installations with its Async operations so that the
/// main thread never waits for the network.
class UpdaterObserver : public QObject {
    Q_OBJECT
public:
    explicit UpdaterObserver(AppUpdateManager& updater = AppUpdateManager::shared(), QObject* parent = nullptr);
    ~UpdaterObserver() override;

    AppUpdateManager& updater() const { return updater_; }

signals:
    void changed();

private:
    AppUpdateManager& updater_;
    AppUpdateManager::ObserverId observerId_;
};

}  // namespace vanto
