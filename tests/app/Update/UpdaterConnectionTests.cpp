/*
 * Checks that the updater's status changes reach a Qt observer only through the main thread's
 * event loop, and reach nothing once that observer is destroyed. The release client answers every
 * request with status 404, so a check ends as up to date with the bundle's version and commit.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "Update/UpdaterConnection.h"
#include "app/WidgetTestSupport.h"

namespace vanto {
namespace {

/// A release service that has no release.
class NoReleaseClient : public HttpClient {
public:
    HttpResponse get(const HttpRequest&) override { return {true, "", 404, ""}; }
    HttpResponse download(const HttpRequest&, const std::filesystem::path&) override { return {true, "", 404, ""}; }
};

TEST(UpdaterConnection, ChangesReachWidgetsOnTheMainThread) {
    auto& application = testing::widgetApplication();
    UpdateConfiguration configuration;
    configuration.apiBase = "https://example.test";
    configuration.owner = "owner";
    AppUpdateManager updater(BundleInfo{"/opt/vanto", "1.0.0", "1111111"}, configuration,
                             std::make_shared<NoReleaseClient>());
    connectUpdaterToApplication(updater);

    std::vector<std::string> seen;
    bool everyChangeOnTheMainThread = true;
    {
        UpdaterObserver observer(updater);
        QObject::connect(&observer, &UpdaterObserver::changed, [&] {
            everyChangeOnTheMainThread &= QThread::currentThread() == application.thread();
            seen.push_back(describe(observer.updater().status()));
        });
        updater.checkForUpdatesAsync(false);
        // The updater is idle, yet nothing has been seen: the changes wait as events on the main
        // thread rather than being called directly.
        updater.waitUntilIdle();
        EXPECT_TRUE(seen.empty());  // posted, not yet delivered
        QElapsedTimer timer;
        timer.start();
        while (seen.size() < 2 && timer.elapsed() < 10'000) QCoreApplication::processEvents();
    }
    // Stays true only if every delivery ran on the application's thread.
    EXPECT_TRUE(everyChangeOnTheMainThread);
    ASSERT_EQ(seen.size(), 2u);  // checking, then the outcome; both read after the outcome
    EXPECT_EQ(seen.back(), "upToDate(1.0.0, 1111111)");

    // A change after the widget is gone reaches no one.
    updater.checkForUpdatesAsync(false);
    updater.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace vanto
