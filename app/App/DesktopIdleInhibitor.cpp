/*
 * Implements the idle inhibitor over the session bus's org.freedesktop.ScreenSaver service.
 * inhibit makes a blocking Inhibit call and keeps the cookie it returns; release hands that cookie
 * back through UnInhibit, and destruction releases too. The optional cookie is the only state:
 * while it is held, further inhibit calls succeed without touching the bus.
 */
#include "App/DesktopIdleInhibitor.h"

#include <optional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>

namespace vanto {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr int kCallTimeoutMs = 2000;

/// Inhibit/UnInhibit of the desktop's screen-saver service. The cookie it hands out is
/// given back on release.
class ScreenSaverInhibitor final : public IdleInhibitor {
public:
    ~ScreenSaverInhibitor() override { release(); }

    bool inhibit(const std::string& reason) override {
        // A second inhibit while one is held returns true without another call, so a single
        // release ends it.
        if (cookie_) return true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) return false;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
        const QString application =
            QCoreApplication::instance() ? QCoreApplication::applicationName() : QStringLiteral("Vanto");
        call << application << QString::fromStdString(reason);
        // This call blocks the calling thread for up to kCallTimeoutMs; a timeout or error reply
        // stores no cookie and reports false.
        QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (!reply.isValid()) return false;
        cookie_ = reply.value();
        return true;
    }

    void release() override {
        if (!cookie_) return;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "UnInhibit");
        call << *cookie_;
        // The cookie is cleared before the call. Even when the bus is gone or the call fails, the
        // inhibitor counts as released, and a later inhibit asks anew.
        cookie_.reset();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) bus.call(call, QDBus::Block, kCallTimeoutMs);
    }

private:
    std::optional<uint> cookie_;
};

}  // namespace

std::unique_ptr<IdleInhibitor> makeDesktopIdleInhibitor() { return std::make_unique<ScreenSaverInhibitor>(); }

}  // namespace vanto
