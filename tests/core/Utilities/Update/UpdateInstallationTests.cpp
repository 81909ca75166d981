#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <functional>

#include "Utilities/Update/AppUpdateManager.h"
#include "Utilities/Update/BundleExchange.h"
#include "Utilities/Update/BundleSignature.h"
#include "UpdateTestSupport.h"
#include "support/TemporaryDirectory.h"

// Passed to posix_spawn so the sleeping child inherits this process's environment.
extern char** environ;

namespace vanto {
namespace {

namespace fs = std::filesystem;
namespace status = update_status;
using testing::LoopbackServer;
using testing::ZipBuilder;

// 1 << 20 is 1,048,576 bytes; configuration() uses it as the extraction cap, and the zip bomb case
// adds an entry four times that size.
constexpr std::uint64_t kExtractionLimitBytes = 1 << 20;

/// Waits (bounded) until `condition` holds; the detached shell works on its own clock.
bool eventually(const std::function<bool()>& condition, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline, so a condition that turned true during the final sleep
    // still counts.
    return condition();
}

/// A stand-in for the running application: a child process that lives until it is told to end.
class FakeRunningApplication {
public:
    FakeRunningApplication() {
        // posix_spawn takes non-const char* arguments, hence writable local arrays rather than
        // string literals.
        char sleepProgram[] = "/bin/sleep";
        char duration[] = "60";
        char* argv[] = {sleepProgram, duration, nullptr};
        EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ), 0);
    }
    ~FakeRunningApplication() { end(); }
    pid_t pid() const { return pid_; }
    // SIGTERM and then waitpid, so the child is reaped before returning; resetting pid_ to 0 makes
    // a later call, such as the destructor's after an explicit end(), do nothing.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

class UpdateInstallationTest : public ::testing::Test {
protected:
    // temporary_ is declared after scratch, so scratch already exists when TMPDIR is set to
    // scratch/tmp, and TMPDIR is restored before scratch is removed.
    UpdateInstallationTest() : temporary_("TMPDIR", (scratch / "tmp").c_str()) {
        fs::create_directories(scratch / "tmp");
        keys = bundle_signature::generateKeyPair();
    }

    // Both bases point at the loopback server, so every request stays local; a 1-second stall
    // timeout lets stalled downloads fail long before the server's 20-second hold ends.
    UpdateConfiguration configuration() const {
        UpdateConfiguration configuration;
        configuration.apiBase = server.base();
        configuration.webBase = server.base();
        configuration.owner = "owner";
        configuration.publicKeyHex = keys.publicKeyHex;
        configuration.downloadStallTimeoutSeconds = 1;
        configuration.extractionLimits.maximumTotalBytes = kExtractionLimitBytes;
        return configuration;
    }

    /// A signed release archive made from a fresh bundle; `change` may alter the bundle after signing.
    fs::path signedArchive(const std::string& secretKeyHex,
                           const std::function<void(const fs::path&)>& change = nullptr) {
        // serial_ gives each archive its own folder (release-1, release-2, ...), so several
        // archives in one test never overwrite each other.
        const fs::path folder = sources.path() / ("release-" + std::to_string(++serial_));
        // The new bundle's bin/vanto writes "new" two levels up, into the folder that holds
        // Vanto.app; the in-place test reads that marker to see the relaunch.
        const fs::path bundle = testing::makeBundle(folder, "2.0.0", "abcdef1", "echo new > \"$(dirname \"$0\")/../../marker\"\n");
        std::string error;
        // An empty key leaves the bundle unsigned, which is the "unsigned" refusal case.
        if (!secretKeyHex.empty()) {
            EXPECT_TRUE(bundle_signature::sign(bundle, secretKeyHex, error)) << error;
        }
        // change runs after signing, so the archived contents differ from what the signature
        // covers.
        if (change) change(bundle);
        const fs::path archive = folder / "Vanto-Linux.zip";
        testing::zipFolder(bundle, archive);
        return archive;
    }

    ReleaseManifest manifestFor(const std::string& path) const {
        // Version and commit match what signedArchive writes into the bundle, "2.0.0" and
        // "abcdef1".
        return ReleaseManifest{"2.0.0", "abcdef1", "2026-01-02T03:04:05Z", server.url(path)};
    }

    /// Runs one installation from a build outside a bundle and returns the statuses it published.
    std::vector<std::string> install(const ReleaseManifest& manifest, UpdateConfiguration config) {
        // The running build sits at scratch/build rather than inside a Vanto.app, so the manager
        // reveals the new bundle instead of swapping it in place.
        AppUpdateManager manager(BundleInfo{scratch / "build", "1.0.0", "1111111"}, std::move(config));
        std::vector<std::string> statuses;
        // The observer reads the manager's current status on every notification and stores its
        // text, e.g. "downloading" or "failed(...)".
        manager.addObserver([&] { statuses.push_back(describe(manager.status())); });
        manager.setRevealHandler([&](const fs::path& bundle) { revealed.push_back(bundle); });
        // Synchronous: statuses holds every published status by the time this returns.
        manager.downloadAndInstallUpdate(manifest);
        return statuses;
    }

    /// The installation's folders in the temporary folder and nothing beside them.
    void expectNothingOutsideTheTemporaryFolder() {
        // Only tmp may exist in scratch, so files the hand-made archives aim at scratch
        // (scratch/evil) must not appear.
        EXPECT_EQ(testing::listNames(scratch.path()), std::vector<std::string>{"tmp"});
        for (const auto& name : testing::listNames(scratch / "tmp")) {
            EXPECT_TRUE(name.starts_with("VantoUpdate-")) << name;
            // Exact equality with owner_all means mode 0700, with no group or other bits.
            EXPECT_EQ(fs::status(scratch / "tmp" / name).permissions(), fs::perms::owner_all) << name;
        }
    }

    testing::TemporaryDirectory scratch;
    testing::TemporaryDirectory sources;
    LoopbackServer server;
    bundle_signature::KeyPair keys;
    // Collects every path handed to the reveal handler across all installs of one test.
    std::vector<fs::path> revealed;

private:
    testing::ScopedEnvironment temporary_;
    int serial_ = 0;
};

TEST_F(UpdateInstallationTest, AGoodReleaseOutsideABundleIsRevealedAndReportedUpToDate) {
    server.serveFile("/Vanto-Linux.zip", signedArchive(keys.secretKeyHex));
    auto statuses = install(manifestFor("/Vanto-Linux.zip"), configuration());
    // A good release goes through exactly three statuses, ending with the manifest's version and
    // commit.
    EXPECT_EQ(statuses, (std::vector<std::string>{"downloading", "installing", "upToDate(2.0.0, abcdef1)"}));
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0].filename(), "Vanto.app");
    EXPECT_TRUE(revealed[0].parent_path().filename().string().starts_with("VantoUpdate-"));
    // The executable bit of bin/vanto must survive the zip and unzip round trip.
    EXPECT_EQ(fs::status(revealed[0] / "bin/vanto").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // The download request's User-Agent carries the running build's version, 1.0.0, not the
    // release's.
    EXPECT_EQ(server.userAgents().back(), "Vanto/1.0.0 (Linux)");
    expectNothingOutsideTheTemporaryFolder();
}

TEST_F(UpdateInstallationTest, EveryRefusedReleaseEndsInItsMessage) {
    // A key from a second pair signs the "wrong key" case, so its signature does not match
    // keys.publicKeyHex.
    const std::string otherKey = bundle_signature::generateKeyPair().secretKeyHex;
    const fs::path zips = sources.path() / "zips";
    fs::create_directories(zips);
    // handMade writes entries straight through ZipBuilder, allowing names and modes that zipFolder
    // would never produce.
    auto handMade = [&](const std::string& name, const std::function<void(ZipBuilder&)>& fill) {
        ZipBuilder builder(zips / name);
        fill(builder);
        builder.close();
        return zips / name;
    };
    const std::string noBundle = "Extracted archive did not contain Vanto.app.";
    const std::string badSignature = "Downloaded Vanto.app failed code signature verification.";
    struct Case {
        const char* name;
        LoopbackServer::Reply reply;
        std::string expected;
    };
    // Reads the archive into a 200 reply at table-building time.
    auto file = [](const fs::path& path) { return LoopbackServer::Reply{200, testing::readFile(path)}; };
    // Non-200 replies end with the download message; archives that yield no usable top-level
    // Vanto.app, including every hand-made layout, end with noBundle; bundles that unpack but do
    // not match their signature end with badSignature.
    const Case cases[] = {
        {"missing archive", {404, "Not Found"}, "Download failed with non-200 status."},
        {"server error", {500, ""}, "Download failed with non-200 status."},
        {"not an archive", {200, "<html>no</html>"}, noBundle},
        {"tampered file", file(signedArchive(keys.secretKeyHex, [](const fs::path& bundle) {
             // Changes a file's contents after signing.
             testing::writeFile(bundle / "share/vanto/models/hand.bin", "changed");
         })),
         badSignature},
        {"added file", file(signedArchive(keys.secretKeyHex, [](const fs::path& bundle) {
             // Adds an executable file the signature does not list.
             testing::writeFile(bundle / "bin/extra", "#!/bin/sh\n", true);
         })),
         badSignature},
        {"mode changed", file(signedArchive(keys.secretKeyHex, [](const fs::path& bundle) {
             // Only the mode changes, so the signature must cover permission bits too.
             fs::permissions(bundle / "Info.json", fs::perms::owner_exec, fs::perm_options::add);
         })),
         badSignature},
        {"wrong key", file(signedArchive(otherKey)), badSignature},
        {"unsigned", file(signedArchive("")), badSignature},
        {"path traversal", file(handMade("traversal.zip", [](ZipBuilder& zip) {
             // The second entry climbs two levels out of the extraction folder.
             zip.add("Vanto.app/bin/vanto", "x").add("Vanto.app/../../evil", "x");
         })),
         noBundle},
        {"absolute path", file(handMade("absolute.zip", [&](ZipBuilder& zip) {
             // An absolute entry name pointing into scratch; the folder check after the case
             // confirms no file appeared there.
             zip.add("Vanto.app/bin/vanto", "x").add((scratch / "evil").string(), "x");
         })),
         noBundle},
        {"symlink escape", file(handMade("symlink.zip", [&](ZipBuilder& zip) {
             // A symlink inside the bundle pointing at scratch, followed by an entry written
             // through that link.
             zip.add("Vanto.app/bin/vanto", "x").addSymlink("Vanto.app/out", scratch.path().string());
             zip.add("Vanto.app/out/evil", "x");
         })),
         noBundle},
        {"special file", file(handMade("fifo.zip", [](ZipBuilder& zip) {
             // S_IFIFO in the entry's mode marks it as a named pipe.
             zip.add("Vanto.app/bin/vanto", "x").add("Vanto.app/pipe", "", S_IFIFO | 0644);
         })),
         noBundle},
        {"zip bomb", file(handMade("bomb.zip", [](ZipBuilder& zip) {
             // 4 MiB of zeros compresses to little but unpacks past the 1 MiB limit.
             zip.add("Vanto.app/bin/vanto", "x").add("Vanto.app/zeros", std::string(4 * kExtractionLimitBytes, '\0'));
         })),
         noBundle},
        {"no bundle", file(handMade("other.zip", [](ZipBuilder& zip) { zip.add("Other.app/bin/vanto", "x"); })),
         noBundle},
        {"bundle in a subfolder", file(handMade("nested.zip", [](ZipBuilder& zip) {
             // The bundle must sit at the archive's top level; one folder down counts as no
             // bundle.
             zip.add("dist/Vanto.app/bin/vanto", "x");
         })),
         noBundle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the previous case's reply for the same path.
        server.serve("/release.zip", c.reply);
        auto statuses = install(manifestFor("/release.zip"), configuration());
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), "failed(" + c.expected + ")");
        expectNothingOutsideTheTemporaryFolder();
    }
    // No refused release ever reached the reveal handler.
    EXPECT_TRUE(revealed.empty());
}

TEST_F(UpdateInstallationTest, ABuildWithoutAKeyRefusesEveryRelease) {
    server.serveFile("/Vanto-Linux.zip", signedArchive(keys.secretKeyHex));
    auto config = configuration();
    // With no public key, even a correctly signed release is refused at the signature check.
    config.publicKeyHex.clear();
    auto statuses = install(manifestFor("/Vanto-Linux.zip"), config);
    EXPECT_EQ(statuses.back(), "failed(Downloaded Vanto.app failed code signature verification.)");
}

// Each address is refused before any request: the only status is the failure, and no update folder
// is made in tmp.
TEST_F(UpdateInstallationTest, UnusableAddressesNeverStartADownload) {
    for (const std::string& address : {std::string("not an address"), std::string("ftp://127.0.0.1/Vanto.zip"),
                                       std::string("http://example.test/Vanto-Linux.zip"),
                                       std::string("file:///etc/passwd"), std::string("")}) {
        SCOPED_TRACE(address);
        ReleaseManifest manifest{"2.0.0", "abcdef1", "", address};
        EXPECT_EQ(install(manifest, configuration()), std::vector<std::string>{"failed(Invalid download URL.)"});
    }
    EXPECT_TRUE(testing::listNames(scratch / "tmp").empty());
}

TEST_F(UpdateInstallationTest, TransportFailuresAreInstallationErrors) {
    // The stalled reply sends two bytes and then nothing, so the 1-second stall timeout ends the
    // download.
    server.serve("/stalled.zip", {200, "", /*stall=*/true});
    std::string closedBase;
    {
        // The server is destroyed at the end of this scope, leaving an address where nothing of it
        // listens.
        LoopbackServer closed;
        closedBase = closed.base();
    }
    for (const std::string& address : {server.url("/stalled.zip"), closedBase + "/Vanto-Linux.zip"}) {
        SCOPED_TRACE(address);
        ReleaseManifest manifest{"2.0.0", "abcdef1", "", address};
        auto statuses = install(manifest, configuration());
        // Transport failures come after "downloading" with no "installing" step.
        ASSERT_EQ(statuses.size(), 2u);
        EXPECT_EQ(statuses[0], "downloading");
        EXPECT_TRUE(statuses[1].starts_with("failed(Update installation error: ")) << statuses[1];
        // The message must carry a reason after the prefix, not just the prefix.
        EXPECT_GT(statuses[1].size(), std::string("failed(Update installation error: )").size());
    }
}

TEST_F(UpdateInstallationTest, ADownloadIsNotInterruptedBySecondInstallsOrAutomaticChecks) {
    server.serve("/stalled.zip", {200, "", /*stall=*/true});
    // The reply checkForUpdates requests, so the automatic check has something to read while the
    // download stalls.
    server.serve("/repos/owner/Vanto/releases/tags/latest", {200, testing::releaseJson("latest", "Commit: abcdef1", "")});
    std::mutex mutex;
    std::condition_variable changed;  // outlives the manager's worker threads
    AppUpdateManager manager(BundleInfo{scratch / "build", "1.0.0", "1111111"}, configuration());
    // Atomic because the observer can run on the manager's worker threads.
    std::atomic<int> notices = 0;
    manager.addObserver([&] {
        ++notices;
        changed.notify_all();
    });
    // Returns at once; the stalled download then runs on a worker thread.
    manager.downloadAndInstallUpdateAsync(manifestFor("/stalled.zip"));
    // In progress (and heard of) from the request on: a second press before the download has
    // begun queues nothing.
    EXPECT_TRUE(manager.isInstallInProgress());
    EXPECT_GE(notices, 1);
    // This second request comes before the download has begun and must queue nothing.
    manager.downloadAndInstallUpdateAsync(manifestFor("/other.zip"));
    {
        std::unique_lock lock(mutex);
        // The predicate re-reads the status on every notification and timeout; the mutex serves
        // only this wait.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return manager.status() == AppUpdateStatus(status::Downloading{});
        }));
    }
    manager.downloadAndInstallUpdate(manifestFor("/other.zip"));  // ignored: one installation at a time
    // A forced check during the download leaves the status at Downloading, yet records its date.
    manager.checkForUpdates(true);
    EXPECT_EQ(manager.status(), AppUpdateStatus(status::Downloading{}));
    EXPECT_TRUE(manager.lastCheckedDate().has_value());
    // Returns once the stalled download has hit its timeout and failed.
    manager.waitUntilIdle();
    const AppUpdateStatus outcome = manager.status();
    ASSERT_TRUE(std::holds_alternative<status::Failed>(outcome)) << describe(outcome);
    EXPECT_FALSE(manager.isInstallInProgress());
    // One update folder: the second and third requests made none.
    EXPECT_EQ(testing::listNames(scratch / "tmp").size(), 1u);  // the other installs made no folder
}

TEST_F(UpdateInstallationTest, InstallsInPlaceAfterTheApplicationEndsAndRelaunches) {
    // Spaces, both quote kinds and $HOME in the path check that the swap treats the path literally
    // rather than expanding it.
    const fs::path installFolder = scratch / "tmp" / "Apps with spaces 'quotes' \"double\" $HOME";
    const fs::path running = testing::makeBundle(installFolder, "1.0.0", "1111111");
    server.serveFile("/Vanto-Linux.zip", signedArchive(keys.secretKeyHex));

    FakeRunningApplication application;
    auto config = configuration();
    // The updater waits for this process to end before touching the running bundle.
    config.exitingProcessId = application.pid();
    AppUpdateManager manager(BundleInfo::read(running), config);
    bool terminated = false;
    // Runs during downloadAndInstallUpdate; ending the child here is what lets the swap proceed.
    manager.setTerminationHandler([&] {
        terminated = true;
        EXPECT_FALSE(fs::exists(installFolder / "marker"));  // nothing moves while the application runs
        application.end();
    });
    manager.downloadAndInstallUpdate(manifestFor("/Vanto-Linux.zip"));
    EXPECT_TRUE(terminated);
    // The status stays Installing because the swap and relaunch happen in a detached process.
    EXPECT_EQ(manager.status(), AppUpdateStatus(status::Installing{}));

    // The new bin/vanto writes the marker only when the relaunch runs it.
    ASSERT_TRUE(eventually([&] { return fs::exists(installFolder / "marker"); })) << "not relaunched";
    EXPECT_EQ(testing::readFile(installFolder / "marker"), "new\n");
    EXPECT_EQ(BundleInfo::read(running).version, "2.0.0");
    std::string error;
    // The bundle now in place still verifies against the release key.
    EXPECT_TRUE(bundle_signature::verify(running, keys.publicKeyHex, error)) << error;
    // Only the install folder should remain in tmp once the update folder has been removed.
    EXPECT_TRUE(eventually([&] { return testing::listNames(scratch / "tmp").size() == 1; }));
    // No moved-aside or staged copy is left beside the bundle.
    EXPECT_EQ(testing::listNames(installFolder), (std::vector<std::string>{"Vanto.app", "marker"}));
}

TEST_F(UpdateInstallationTest, AFailingSwapPutsTheOldBundleBack) {
    const fs::path installFolder = scratch / "tmp" / "install dir";
    const fs::path running =
        testing::makeBundle(installFolder, "1.0.0", "1111111", "echo old > \"$(dirname \"$0\")/../../marker\"\n");
    const fs::path newBundle = testing::makeBundle(scratch / "tmp" / "VantoUpdate-x", "2.0.0", "abcdef1");
    // A mv that cannot move the staged copy into place, after the old bundle was moved aside.
    const fs::path tools = scratch / "tmp" / "tools";
    // This mv fails any call whose third argument ends in /staged and passes every other call to
    // /bin/mv, so the old bundle is moved aside but the new one never arrives.
    testing::writeFile(tools / "mv", "#!/bin/sh\ncase \"$3\" in */staged) exit 1;; esac\nexec /bin/mv \"$@\"\n", true);
    // Puts the failing mv ahead of the system one for the swap's shell.
    testing::ScopedEnvironment path("PATH", (tools.string() + ":" + std::getenv("PATH")).c_str());

    FakeRunningApplication application;
    std::string error;
    // Starts the swap directly, without a manager; it waits for the fake application's process to
    // end.
    ASSERT_TRUE(bundle_exchange::start(application.pid(), running, newBundle, newBundle.parent_path(), error)) << error;
    application.end();

    ASSERT_TRUE(eventually([&] { return fs::exists(installFolder / "marker"); })) << "not relaunched";
    // The old program ran again, so the old bundle was restored and relaunched.
    EXPECT_EQ(testing::readFile(installFolder / "marker"), "old\n");
    EXPECT_EQ(BundleInfo::read(running).version, "1.0.0");
    EXPECT_EQ(testing::listNames(installFolder), (std::vector<std::string>{"Vanto.app", "marker"}));
    EXPECT_TRUE(fs::exists(newBundle));  // kept for another try
}

}  // namespace
}  // namespace vanto
