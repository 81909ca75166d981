#include "Update/UpdaterConnection.h"

#include <QCoreApplication>
#include <QPointer>

#include "App/TerminationSignals.h"

namespace vanto {

void connectUpdaterToApplication(AppUpdateManager& updater) {
    updater.setCallbackExecutor([](std::function<void()> task) {
        // Posted to the application object, so the task runs on the main thread's event loop.
        if (auto* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
        }
    });
    updater.setTerminationHandler(exitApplication);
}

UpdaterObserver::UpdaterObserver(AppUpdateManager& updater, QObject* parent)
    : QObject(parent), updater_(updater) {
    observerId_ = updater_.addObserver([self = QPointer<UpdaterObserver>(this)] {
        if (self) emit self->changed();
    });
}

UpdaterObserver::~UpdaterObserver() { updater_.removeObserver(observerId_); }

}  // namespace vanto
