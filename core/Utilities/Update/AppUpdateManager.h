#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Utilities/SerialQueue.h"
#include "Utilities/Update/HttpClient.h"
#include "Utilities/Update/ReleaseManifest.h"
#include "Utilities/Update/UpdateConfiguration.h"

namespace vanto {

/// When the automatic checks are due: one check 2.5 s after each start, and a
/// repeating check every 1800 s from the latest start. Pure, driven by the caller's clock.
class UpdateCheckSchedule {
public:
    static constexpr double kFirstCheckDelaySeconds = 2.5;
    static constexpr double kIntervalSeconds = 1800;

    /// Replaces the repeating check; adds one more delayed first check.
    void start(double nowSeconds);
    /// How many checks are due at `nowSeconds` (missed repeats count once); advances the schedule.
    int takeDue(double nowSeconds);
    /// The next moment a check is due; none before start().
    std::optional<double> nextDeadline() const;

private:
    std::vector<double> firstChecks_;
    std::optional<double> nextRepeat_;
};

/// The process-wide updater: asks the release service for the latest release,
/// publishes whether it is newer, and downloads, verifies and installs it.
///
/// Its state can be read from any thread. Observers hear of every change through
/// the callback executor, which the application points at its main thread.
/// The blocking operations run on the caller's thread; the Async variants run
/// them on the updater's own worker queues and return at once.
class AppUpdateManager {
public:
    using Clock = std::chrono::system_clock;
    using Executor = std::function<void(std::function<void()>)>;
    using ObserverId = std::uint64_t;

    static constexpr const char* kCheckFailurePrefix = "Could not reach update server: ";
    static constexpr const char* kInstallErrorPrefix = "Update installation error: ";
    static constexpr const char* kInvalidURLMessage = "Invalid download URL.";
    static constexpr const char* kDownloadStatusMessage = "Download failed with non-200 status.";
    static constexpr const char* kNoBundleMessage = "Extracted archive did not contain Vanto.app.";
    static constexpr const char* kSignatureMessage = "Downloaded Vanto.app failed code signature verification.";

    /// Created on first use from the running program's bundle and this build's configuration.
    static AppUpdateManager& shared();

    /// Starts nothing. Without an HTTP client, libcurl is used.
    explicit AppUpdateManager(BundleInfo bundle, UpdateConfiguration configuration = UpdateConfiguration::fromBuild(),
                              std::shared_ptr<HttpClient> httpClient = nullptr);
    ~AppUpdateManager();

    AppUpdateManager(const AppUpdateManager&) = delete;
    AppUpdateManager& operator=(const AppUpdateManager&) = delete;

    // Published state.
    AppUpdateStatus status() const;
    bool autoCheckEnabled() const;
    void setAutoCheckEnabled(bool enabled);
    std::optional<Clock::time_point> lastCheckedDate() const;
    const std::string& currentVersion() const { return bundle_.version; }
    const std::string& currentCommitSHA() const { return bundle_.commitSHA; }
    const BundleInfo& bundle() const { return bundle_; }
    const UpdateConfiguration& configuration() const { return configuration_; }

    /// Observers run through the callback executor after each change of the published state.
    ObserverId addObserver(std::function<void()> observer);
    void removeObserver(ObserverId id);
    /// Where observers and the termination request run; by default, on the thread that made the change.
    void setCallbackExecutor(Executor executor);
    /// Asked (through the executor) to end the application once the bundle exchange waits for it.
    /// By default the process exits.
    void setTerminationHandler(std::function<void()> handler);
    /// Shows a downloaded bundle when the running program is not inside a bundle. By default xdg-open.
    void setRevealHandler(std::function<void(const std::filesystem::path&)> handler);

    /// Schedules the automatic checks (see UpdateCheckSchedule) on the updater's timer thread.
    void startAutomaticUpdateChecks();

    /// One release check. Blocks for the network.
    void checkForUpdates(bool silent);
    void checkForUpdatesAsync(bool silent);

    /// Downloads, unpacks, verifies and installs the manifest's release. Blocks until
    /// the exchange is handed over or the installation ends. Ignored while another runs
    /// or waits to run.
    void downloadAndInstallUpdate(const ReleaseManifest& manifest);
    /// The same on the install queue. The installation counts as in progress from this
    /// call on (observers hear of it), so a second request made before the first has
    /// started is ignored too.
    void downloadAndInstallUpdateAsync(const ReleaseManifest& manifest);
    /// True from the start of an installation (or its request, for the Async variant)
    /// until it has failed or finished.
    bool isInstallInProgress() const { return installInProgress_; }

    /// Waits until the work queued by the Async operations has finished.
    void waitUntilIdle();

    /// The release resource of this build's configuration.
    static std::string githubReleaseAPI();
    static std::optional<ReleaseManifest> parseGitHubReleasePayload(std::string_view bytes,
                                                                    const std::string& defaultVersion);
    static bool shouldOfferUpdate(const std::string& localVersion, const std::string& localCommitSHA,
                                  const ReleaseManifest& remote);

private:
    void setStatus(AppUpdateStatus status);
    void publish();
    void runTimer();
    std::string userAgent() const;
    void failInstallation(const std::string& message);
    /// The installation itself, once `installInProgress_` is held.
    void runInstallation(const ReleaseManifest& manifest);

    const BundleInfo bundle_;
    const UpdateConfiguration configuration_;
    const std::shared_ptr<HttpClient> http_;

    mutable std::mutex stateMutex_;
    AppUpdateStatus status_ = update_status::Idle{};
    bool autoCheckEnabled_ = true;
    std::optional<Clock::time_point> lastCheckedDate_;
    std::atomic<bool> installInProgress_{false};

    std::mutex callbackMutex_;
    Executor executor_;
    std::function<void()> terminationHandler_;
    std::function<void(const std::filesystem::path&)> revealHandler_;
    std::map<ObserverId, std::function<void()>> observers_;
    ObserverId nextObserverId_ = 1;

    std::mutex timerMutex_;
    std::condition_variable timerWake_;
    UpdateCheckSchedule schedule_;
    bool timerStopping_ = false;
    std::thread timerThread_;

    SerialQueue checkQueue_{"com.vanto.update.check", QualityOfService::utility};
    SerialQueue installQueue_{"com.vanto.update.install", QualityOfService::userInitiated};
};

}  // namespace vanto
