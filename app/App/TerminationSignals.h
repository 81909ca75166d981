#pragma once

#include <QObject>

class QSocketNotifier;

namespace vanto {

/// Ends the application's event loop with status 0, so its about-to-quit work runs. Unlike
/// `QCoreApplication::quit()`, which first asks every window to close and gives up when one refuses,
/// nothing can hold it up. Every way out of the application uses it: Quit, termination signals, logout, the updater.
void exitApplication();

/// Turns SIGTERM, SIGHUP and SIGINT, and the desktop session's logout, into the same exit of
/// the event loop as the Quit command (`exitApplication()`), so the application's about-to-quit work runs.
/// Create one on the main thread after the application object; there is at most one per process.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    /// Whether the signal handlers are installed (false when another instance holds them).
    bool isInstalled() const { return installed_; }

signals:
    /// Emitted on the main thread for each signal or logout, before the quit is requested.
    void terminationRequested(int signalNumber);

private:
    void handleSignalPipe();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace vanto
