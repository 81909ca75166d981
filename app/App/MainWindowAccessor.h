#pragma once

#include <functional>

#include <QObject>
#include <QWidget>

namespace vanto {

/// Turns the user's close of the main window into a hide: the window, its state and the state
/// object's reference to it stay, and "Open Dashboard" shows it again. One instance serves every
/// window it is given.
class MainWindowDelegate : public QObject {
    Q_OBJECT
public:
    static MainWindowDelegate& shared();

    /// Installs the delegate on a window that has none yet; a window with one keeps it.
    /// Returns whether it was installed.
    static bool installIfAbsent(QWidget& window);
    static bool hasDelegate(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/// An invisible widget placed behind the root view: on the next turn of the event loop it finds
/// the window it was placed in, gives it the window delegate (unless it has one), keeps the
/// window alive when closed and reports it through `onWindowAttached`, once.
class MainWindowAccessor : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowAccessor(std::function<void(QWidget*)> onWindowAttached, QWidget* parent = nullptr);

private:
    std::function<void(QWidget*)> onWindowAttached_;
};

}  // namespace vanto
