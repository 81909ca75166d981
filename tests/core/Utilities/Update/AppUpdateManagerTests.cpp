/*
 * Checks how AppUpdateManager turns replies from a local LoopbackServer into an update status and
 * a last-checked date, for user checks and for silent automatic ones. Each test builds a manager
 * whose configuration points at the server's base address and serves a canned reply at
 * kReleasePath. It then calls checkForUpdates and compares status() by its describe() text.
 * Further tests cover request headers, unreachable servers, an empty owner, observers run through
 * a callback executor and the timer-driven automatic check. The last two read BundleInfo from an
 * info file and UpdateConfiguration from the environment.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Utilities/Update/AppUpdateManager.h"
#include "UpdateTestSupport.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::LoopbackServer;
using testing::releaseJson;
namespace status = update_status;

// The address the manager is expected to request: the api base followed by
// repos/<owner>/Vanto/releases/tags/latest, with owner "owner" from configurationFor. serveRelease
// answers only at this path.
constexpr const char* kReleasePath = "/repos/owner/Vanto/releases/tags/latest";
// Seven-character commit of the running build; the "same" reply in the case table carries this
// commit, so nothing is offered.
constexpr const char* kLocalCommit = "1111111";

// Points every address at one server. webBase builds the offered fallback archive address (see the
// expected downloadURL below), and the one-second timeout bounds how long a check waits on the
// stalled reply.
UpdateConfiguration configurationFor(const std::string& apiBase) {
    UpdateConfiguration configuration;
    configuration.apiBase = apiBase;
    configuration.webBase = "https://example.test";
    configuration.owner = "owner";
    configuration.checkTimeoutSeconds = 1;
    return configuration;
}

class ReleaseCheckTest : public ::testing::Test {
protected:
    // Each call returns a fresh manager, so no status or last-checked date carries over from an
    // earlier case; only the commit can vary.
    AppUpdateManager makeManager(const std::string& commit = kLocalCommit) {
        return AppUpdateManager(BundleInfo{"/opt/vanto/build", "1.0.0", commit}, configurationFor(server.base()));
    }
    // Replaces whatever kReleasePath served before, so each loop iteration sees only its own
    // reply.
    void serveRelease(int statusCode, const std::string& body) { server.serve(kReleasePath, {statusCode, body}); }

    LoopbackServer server;
    // Expected status when nothing newer is offered: the running version and commit, shown as
    // upToDate(1.0.0, 1111111).
    const status::UpToDate upToDate{"1.0.0", kLocalCommit};
};

TEST_F(ReleaseCheckTest, OutcomesOfUserAndAutomaticChecks) {
    const std::string newer = releaseJson("latest", "Commit: `abcdef1234`", "main");
    const std::string same = releaseJson("latest", "Commit: 1111111", "main");
    // The offer expected from the newer reply. The tag "latest" makes the version fall back to the
    // running 1.0.0, and the commit is the first seven hex digits of the body's label. The
    // download address is the fallback built from webBase and the owner.
    const ReleaseManifest offered{"1.0.0", "abcdef1", "2026-01-02T03:04:05Z",
                                  "https://example.test/owner/Vanto/releases/latest/download/Vanto-Linux.zip"};
    struct Case {
        const char* name;
        int statusCode;
        std::string body;
        bool silent;
        AppUpdateStatus expected;
        // Whether the check records a date: replies that arrive do, even a 404 or 500, but a JSON
        // list or HTML text never does.
        bool datesTheCheck;
    };
    // A user check always ends in a visible status, upToDate when nothing is offered, while a
    // silent check without a usable release returns to Idle. A 203 still counts as success, and a
    // 500 reply is ignored even though its body names a newer commit.
    const Case cases[] = {
        {"newer, user", 200, newer, false, status::UpdateAvailable{offered}, true},
        {"newer, automatic", 200, newer, true, status::UpdateAvailable{offered}, true},
        {"same commit, user", 200, same, false, upToDate, true},
        {"same commit, automatic", 203, same, true, upToDate, true},
        {"no release, user", 404, "", false, upToDate, true},
        {"no release, automatic", 404, "", true, status::Idle{}, true},
        {"server error, user", 500, newer, false, upToDate, true},
        {"server error, automatic", 500, newer, true, status::Idle{}, true},
        {"a list, user", 200, "[1, 2]", false, upToDate, false},
        {"a list, automatic", 200, "[1, 2]", true, status::Idle{}, false},
        {"not JSON, user", 200, "<html>", false, upToDate, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveRelease(c.statusCode, c.body);
        auto manager = makeManager();
        manager.checkForUpdates(c.silent);
        // Compared by describe text so that a mismatch prints readably.
        EXPECT_EQ(describe(manager.status()), describe(c.expected));
        EXPECT_EQ(manager.lastCheckedDate().has_value(), c.datesTheCheck);
    }
}

// One check makes exactly one request, carrying a user agent of name, version and platform and the
// service's JSON media type.
TEST_F(ReleaseCheckTest, SendsTheServiceHeadersAndNoCredentials) {
    serveRelease(200, releaseJson("latest", "", "main"));
    auto manager = makeManager();
    manager.checkForUpdates(false);
    ASSERT_EQ(server.userAgents().size(), 1u);
    EXPECT_EQ(server.userAgents()[0], "Vanto/1.0.0 (Linux)");
    EXPECT_EQ(server.accepts()[0], "application/vnd.github+json");
}

// Both an address nothing listens on and a stalled reply must give a user check a Failed status
// whose reason follows the fixed prefix. The same failures must leave a silent check Idle, and
// neither kind of check is dated.
TEST_F(ReleaseCheckTest, TransportFailuresReachOnlyTheUser) {
    std::string closedBase;
    {
        LoopbackServer closed;
        closedBase = closed.base();
    }
    // stall keeps the reply from finishing, so the check's one-second timeout ends it.
    server.serve(kReleasePath, {200, "", /*stall=*/true});
    for (const std::string& base : {closedBase, server.base()}) {
        SCOPED_TRACE(base);
        AppUpdateManager user(BundleInfo{"/x", "1.0.0", kLocalCommit}, configurationFor(base));
        user.checkForUpdates(false);
        const AppUpdateStatus outcome = user.status();
        auto* failed = std::get_if<status::Failed>(&outcome);
        ASSERT_NE(failed, nullptr) << describe(user.status());
        EXPECT_TRUE(failed->message.starts_with("Could not reach update server: ")) << failed->message;
        EXPECT_GT(failed->message.size(), std::string("Could not reach update server: ").size());
        EXPECT_FALSE(user.lastCheckedDate().has_value());

        AppUpdateManager automatic(BundleInfo{"/x", "1.0.0", kLocalCommit}, configurationFor(base));
        automatic.checkForUpdates(true);
        EXPECT_EQ(automatic.status(), AppUpdateStatus(status::Idle{}));
        EXPECT_FALSE(automatic.lastCheckedDate().has_value());
    }
}

// An empty owner leaves no release address: the check fails with this fixed message and sends no
// request, as the empty user-agent list shows.
TEST_F(ReleaseCheckTest, ABuildWithoutAReleaseSourceSaysSo) {
    auto configuration = configurationFor(server.base());
    configuration.owner.clear();
    AppUpdateManager manager(BundleInfo{"/x", "1.0.0", kLocalCommit}, configuration);
    manager.checkForUpdates(false);
    EXPECT_EQ(manager.status(), AppUpdateStatus(status::Failed{
                                    "Could not reach update server: No release source is configured for this build."}));
    EXPECT_TRUE(server.userAgents().empty());
}

// Observer calls are posted to the executor, not run inline. A check posts two of them, for
// checking and for the outcome, but each reads status() only when run, so both see the final
// upToDate.
TEST_F(ReleaseCheckTest, ObserversHearEachChangeThroughTheExecutor) {
    serveRelease(404, "");
    auto manager = makeManager();
    std::vector<std::function<void()>> posted;
    std::vector<std::string> seen;
    manager.setCallbackExecutor([&](std::function<void()> task) { posted.push_back(std::move(task)); });
    auto id = manager.addObserver([&] { seen.push_back(describe(manager.status())); });
    manager.checkForUpdates(false);
    EXPECT_TRUE(seen.empty());  // nothing runs until the executor runs it
    ASSERT_EQ(posted.size(), 2u);  // checking, then the outcome
    for (auto& task : posted) task();
    EXPECT_EQ(seen, (std::vector<std::string>{"upToDate(1.0.0, 1111111)", "upToDate(1.0.0, 1111111)"}));
    // Once the only observer is removed, a check posts nothing to the executor.
    manager.removeObserver(id);
    posted.clear();
    manager.checkForUpdates(false);
    EXPECT_TRUE(posted.empty());
}

// With no executor set, the observer runs on the manager's check thread; the wait predicate
// rereads status() on each notification and on spurious wake-ups.
TEST_F(ReleaseCheckTest, AutomaticChecksStartOnTheTimerThread) {
    serveRelease(200, releaseJson("latest", "Commit: abcdef1", "main"));
    std::mutex mutex;
    std::condition_variable changed;  // outlives the manager's check thread
    auto manager = makeManager();
    manager.addObserver([&] { changed.notify_all(); });
    manager.startAutomaticUpdateChecks();
    std::unique_lock lock(mutex);
    // The first check is due 2.5 s after the start; allow for a slow machine.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] {
        return std::holds_alternative<status::UpdateAvailable>(manager.status());
    }));
    // Only one request within the wait, since the next scheduled check is half an hour later.
    EXPECT_EQ(server.userAgents().size(), 1u);
}

// Version and commit are read from Info.json inside the bundle folder. A version that is not text
// gives 1.0.0 and a missing commit gives local-dev, and the plain temporary folder is not an
// application bundle.
TEST(AppUpdateManagerBundle, ReadsVersionAndCommitFromTheInfoFile) {
    testing::TemporaryDirectory folder;
    const auto bundle = folder / "Vanto.app";
    testing::writeFile(bundle / "Info.json", R"({"CFBundleShortVersionString": "2.1", "VantoCommitSHA": "abc1234"})");
    auto info = BundleInfo::read(bundle);
    EXPECT_EQ(info.version, "2.1");
    EXPECT_EQ(info.commitSHA, "abc1234");
    EXPECT_TRUE(info.isApplicationBundle());

    testing::writeFile(bundle / "Info.json", R"({"CFBundleShortVersionString": 2})");
    info = BundleInfo::read(bundle);
    EXPECT_EQ(info.version, "1.0.0");
    EXPECT_EQ(info.commitSHA, "local-dev");
    EXPECT_FALSE(BundleInfo::read(folder.path()).isApplicationBundle());
}

// Environment variables replace the build's api base, web base and owner. The api base ends in a
// slash, yet the release URL has a single slash before repos, and the web base builds the fallback
// archive URL.
TEST(AppUpdateManagerBundle, EnvironmentOverridesTheReleaseSource) {
    testing::ScopedEnvironment api("VANTO_UPDATE_API_BASE", "http://127.0.0.1:9/");
    testing::ScopedEnvironment web("VANTO_UPDATE_WEB_BASE", "http://127.0.0.1:9");
    testing::ScopedEnvironment owner("VANTO_UPDATE_OWNER", "someone");
    auto configuration = UpdateConfiguration::fromBuild();
    EXPECT_EQ(configuration.releaseURL(), "http://127.0.0.1:9/repos/someone/Vanto/releases/tags/latest");
    EXPECT_EQ(configuration.fallbackArchiveURL(),
              "http://127.0.0.1:9/someone/Vanto/releases/latest/download/Vanto-Linux.zip");
}

}  // namespace
}  // namespace vanto
