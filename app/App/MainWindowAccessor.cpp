/*
 * Keeps the main window alive across closes. Once its window is known, the accessor marks that
 * window with a property pointing at the shared delegate and installs the delegate as an event
 * filter. The delegate then turns each Close event on a marked window into a hide.
 */
#include "App/MainWindowAccessor.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

namespace vanto {

namespace {
constexpr const char* kDelegateProperty = "vantoWindowDelegate";
}

MainWindowDelegate& MainWindowDelegate::shared() {
    static MainWindowDelegate* delegate = new MainWindowDelegate();
    return *delegate;
}

bool MainWindowDelegate::hasDelegate(const QWidget& window) { return window.property(kDelegateProperty).isValid(); }

bool MainWindowDelegate::installIfAbsent(QWidget& window) {
    if (hasDelegate(window)) return false;
    window.setProperty(kDelegateProperty, QVariant::fromValue<QObject*>(&shared()));
    window.installEventFilter(&shared());
    return true;
}

bool MainWindowDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        auto* window = qobject_cast<QWidget*>(watched);
        // Only windows whose property points at this delegate are hidden; other events and windows
        // pass on unchanged.
        if (window && window->property(kDelegateProperty).value<QObject*>() == this) {
            event->ignore();
            window->hide();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

MainWindowAccessor::MainWindowAccessor(std::function<void(QWidget*)> onWindowAttached, QWidget* parent)
    : QWidget(parent), onWindowAttached_(std::move(onWindowAttached)) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Deferred to the next loop turn so the accessor can first be placed into its window; the
    // QPointer drops the work if the accessor was deleted meanwhile.
    QTimer::singleShot(0, this, [self = QPointer<MainWindowAccessor>(this)] {
        if (!self) return;
        QWidget* window = self->window();
        // A window() equal to the accessor itself means it has no parent yet, so nothing is
        // attached and no callback runs.
        if (!window || window == self) return;
        MainWindowDelegate::installIfAbsent(*window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        if (self->onWindowAttached_) self->onWindowAttached_(window);
    });
}

}  // namespace vanto
