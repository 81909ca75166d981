// The desktop idle inhibition against a screen-saver service on a private session bus.
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include "App/DesktopIdleInhibitor.h"

namespace vanto {
namespace {

// Every Inhibit gets this value back, and the test expects the same value in the UnInhibit call,
// showing that the inhibitor releases the cookie it received.
constexpr uint kCookie = 4242;

/// org.freedesktop.ScreenSaver as a desktop offers it, recording the calls it gets.
class FakeScreenSaver final : public QDBusVirtualObject {
public:
    // Returns a copy made under the lock, because the service thread appends while the test thread
    // reads.
    std::vector<std::string> calls() const {
        std::lock_guard guard(mutex_);
        return calls_;
    }

    // Records each call as its member name followed by each argument's string form, joined with
    // '|', before deciding on a reply. Inhibit with two arguments is answered with the cookie and
    // UnInhibit with one argument gets an empty reply; any other message returns false and is left
    // unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto arguments = message.arguments();
        std::string call = message.member().toStdString();
        for (const QVariant& argument : arguments) call += "|" + argument.toString().toStdString();
        {
            std::lock_guard guard(mutex_);
            calls_.push_back(call);
        }
        if (message.member() == "Inhibit" && arguments.size() == 2) {
            return connection.send(message.createReply(QVariant::fromValue(kCookie)));
        }
        if (message.member() == "UnInhibit" && arguments.size() == 1) return connection.send(message.createReply());
        return false;
    }

    QString introspect(const QString&) const override { return {}; }

private:
    // Mutable so that the const calls() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

/// Serves the fake on its own connection and thread, so the caller may block on its calls.
class ScreenSaverThread final : public QThread {
public:
    // Moves the service to this thread before start(), so its messages are handled where the
    // connection's event loop runs.
    explicit ScreenSaverThread(QString address) : address_(std::move(address)) { service.moveToThread(this); }
    FakeScreenSaver service;
    /// Set once the service is on the bus.
    std::promise<bool> registered;

protected:
    // Opens a named connection on this thread and registers the object and the service name, then
    // loops until quit(). Unregistering and disconnecting run after exec() returns, still on this
    // thread.
    void run() override {
        QDBusConnection connection = QDBusConnection::connectToBus(address_, "fake-screensaver");
        connection.registerVirtualObject("/org/freedesktop/ScreenSaver", &service);
        // Reports whether the service name was obtained; the fixture blocks on this before any
        // test code runs.
        registered.set_value(connection.registerService("org.freedesktop.ScreenSaver"));
        exec();
        connection.unregisterService("org.freedesktop.ScreenSaver");
        connection.unregisterObject("/org/freedesktop/ScreenSaver");
        QDBusConnection::disconnectFromBus("fake-screensaver");
    }

private:
    QString address_;
};

class DesktopIdleInhibitorTests : public ::testing::Test {
protected:
    // The D-Bus connections need a QCoreApplication, kept static so it lasts the whole suite. The
    // first test expects this same name as the first argument of the recorded Inhibit call.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "vanto-tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }

    // Starts a private dbus-daemon, takes its address from the first line it prints, and points
    // the session-bus variable at it, so the code under test talks only to this bus. Tests are
    // skipped when dbus-daemon is not installed.
    void SetUp() override {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        bus_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address"});
        ASSERT_TRUE(bus_.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(bus_.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // The session bus the code under test uses.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        screenSaver_ = std::make_unique<ScreenSaverThread>(address);
        auto registered = screenSaver_->registered.get_future();
        screenSaver_->start();
        // Blocks until run() has set the promise, so the service is on the bus before the test
        // starts.
        ASSERT_TRUE(registered.get());
    }

    // Stops the service thread before killing the daemon, so its unregistering still finds the
    // bus. screenSaver_ is null when a test has already removed the service.
    void TearDown() override {
        if (screenSaver_) {
            screenSaver_->quit();
            screenSaver_->wait();
        }
        bus_.kill();
        bus_.waitForFinished();
    }

    QProcess bus_;
    std::unique_ptr<ScreenSaverThread> screenSaver_;
};

// Two inhibits and two releases must yield exactly one Inhibit, with the first reason, and one
// UnInhibit, with the returned cookie. The second inhibit therefore reports success without
// sending a call, and the second release sends nothing.
TEST_F(DesktopIdleInhibitorTests, InhibitsWithTheReasonOnceAndReleasesTheCookie) {
    auto inhibitor = makeDesktopIdleInhibitor();
    ASSERT_TRUE(inhibitor->inhibit("Vanto Real-time Gesture Tracking"));
    EXPECT_TRUE(inhibitor->inhibit("again")) << "already held";
    inhibitor->release();
    inhibitor->release();
    EXPECT_EQ(screenSaver_->service.calls(),
              (std::vector<std::string>{"Inhibit|vanto-tests|Vanto Real-time Gesture Tracking",
                                        "UnInhibit|" + std::to_string(kCookie)}));
}

// Once the fake is stopped, no one owns the screen-saver name: inhibit must fail, and release must
// still be callable.
TEST_F(DesktopIdleInhibitorTests, NothingHappensWithoutTheService) {
    screenSaver_->quit();
    screenSaver_->wait();
    screenSaver_.reset();
    auto inhibitor = makeDesktopIdleInhibitor();
    EXPECT_FALSE(inhibitor->inhibit("Vanto Real-time Gesture Tracking"));
    inhibitor->release();
}

}  // namespace
}  // namespace vanto
