/*
 * Checks for new releases and installs them. A timer thread, driven by UpdateCheckSchedule, queues
 * silent checks on checkQueue_. checkForUpdates fetches the release resource, parses a manifest
 * and sets the status under stateMutex_. publish copies the observers under callbackMutex_ and
 * runs them through the executor after that lock is released. An installation is claimed through
 * the atomic installInProgress_. runInstallation then downloads into a private temporary folder,
 * extracts and verifies the bundle, and either hands over to the bundle exchange and asks for
 * termination, or reveals the bundle.
 */
#include "Utilities/Update/AppUpdateManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "Utilities/Clock.h"
#include "Utilities/DebugLog.h"
#include "Utilities/Update/BundleExchange.h"
#include "Utilities/Update/BundleSignature.h"
#include "Utilities/Update/ZipArchive.h"

namespace vanto {
namespace {

namespace fs = std::filesystem;

// Sixteen random bytes are printed as uppercase hex in 8-4-4-4-12 groups.
std::string makeUUID() {
    std::random_device device;
    unsigned char bytes[16];
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device() & 0xFF);
    // These two lines set the version and variant bits of a random UUID.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

/// A new folder only this user can enter: "<temp>/VantoUpdate-<UUID>".
std::optional<fs::path> makePrivateTemporaryFolder(std::string& error) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    // An error here is ignored; the mkdir below reports any real failure.
    fs::create_directories(base, ec);
    fs::path folder = base / ("VantoUpdate-" + makeUUID());
    // mkdir fails on an existing folder, so each update gets a folder of its own, created with
    // owner-only access.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return folder;
}

}  // namespace

// --- Schedule ---------------------------------------------------------------

void UpdateCheckSchedule::start(double nowSeconds) {
    // Each start adds one more first check, while the repeating deadline is replaced.
    firstChecks_.push_back(nowSeconds + kFirstCheckDelaySeconds);
    nextRepeat_ = nowSeconds + kIntervalSeconds;
}

int UpdateCheckSchedule::takeDue(double nowSeconds) {
    int due = 0;
    // remove_if keeps the deadlines that are still in the future: with first checks at 2.5 and 10
    // and now at 5, one check is due and the deadline of 10 stays.
    auto firstDue = std::remove_if(firstChecks_.begin(), firstChecks_.end(),
                                   [&](double deadline) { return deadline <= nowSeconds; });
    due += static_cast<int>(firstChecks_.end() - firstDue);
    firstChecks_.erase(firstDue, firstChecks_.end());
    // Missed repeats count once: a repeat due at 1800 and read at 5000 adds 1 and moves on to
    // 5400.
    if (nextRepeat_ && *nextRepeat_ <= nowSeconds) {
        ++due;
        while (*nextRepeat_ <= nowSeconds) *nextRepeat_ += kIntervalSeconds;
    }
    return due;
}

std::optional<double> UpdateCheckSchedule::nextDeadline() const {
    // The result is the earliest of the repeat and the pending first checks; it is empty before
    // any start.
    std::optional<double> next = nextRepeat_;
    for (double deadline : firstChecks_) {
        if (!next || deadline < *next) next = deadline;
    }
    return next;
}

// --- Manager ----------------------------------------------------------------

AppUpdateManager& AppUpdateManager::shared() {
    // The instance is never deleted, so it stays usable during static destruction.
    static AppUpdateManager* instance = new AppUpdateManager(BundleInfo::main());
    return *instance;
}

AppUpdateManager::AppUpdateManager(BundleInfo bundle, UpdateConfiguration configuration,
                                   std::shared_ptr<HttpClient> httpClient)
    : bundle_(std::move(bundle)),
      configuration_(std::move(configuration)),
      http_(httpClient ? std::move(httpClient) : std::make_shared<CurlHttpClient>()) {}

// The timer is stopped and joined before the queues drain, so no check is queued after its queue
// has drained.
AppUpdateManager::~AppUpdateManager() {
    {
        std::lock_guard lock(timerMutex_);
        timerStopping_ = true;
    }
    timerWake_.notify_all();
    if (timerThread_.joinable()) timerThread_.join();
    checkQueue_.drain();
    installQueue_.drain();
}

AppUpdateStatus AppUpdateManager::status() const {
    std::lock_guard lock(stateMutex_);
    return status_;
}

bool AppUpdateManager::autoCheckEnabled() const {
    std::lock_guard lock(stateMutex_);
    return autoCheckEnabled_;
}

void AppUpdateManager::setAutoCheckEnabled(bool enabled) {
    {
        std::lock_guard lock(stateMutex_);
        // Setting the value it already has publishes nothing.
        if (autoCheckEnabled_ == enabled) return;
        autoCheckEnabled_ = enabled;
    }
    publish();
}

std::optional<AppUpdateManager::Clock::time_point> AppUpdateManager::lastCheckedDate() const {
    std::lock_guard lock(stateMutex_);
    return lastCheckedDate_;
}

AppUpdateManager::ObserverId AppUpdateManager::addObserver(std::function<void()> observer) {
    std::lock_guard lock(callbackMutex_);
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    const ObserverId id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void AppUpdateManager::removeObserver(ObserverId id) {
    std::lock_guard lock(callbackMutex_);
    observers_.erase(id);
}

void AppUpdateManager::setCallbackExecutor(Executor executor) {
    std::lock_guard lock(callbackMutex_);
    executor_ = std::move(executor);
}

void AppUpdateManager::setTerminationHandler(std::function<void()> handler) {
    std::lock_guard lock(callbackMutex_);
    terminationHandler_ = std::move(handler);
}

void AppUpdateManager::setRevealHandler(std::function<void(const fs::path&)> handler) {
    std::lock_guard lock(callbackMutex_);
    revealHandler_ = std::move(handler);
}

void AppUpdateManager::setStatus(AppUpdateStatus status) {
    {
        std::lock_guard lock(stateMutex_);
        status_ = std::move(status);
    }
    publish();
}

// Observers are copied under the lock and run outside it, so an observer may add or remove
// observers. With no observers, the executor is not called.
void AppUpdateManager::publish() {
    std::vector<std::function<void()>> observers;
    Executor executor;
    {
        std::lock_guard lock(callbackMutex_);
        for (const auto& [id, observer] : observers_) observers.push_back(observer);
        executor = executor_;
    }
    if (observers.empty()) return;
    auto notify = [observers = std::move(observers)] {
        for (const auto& observer : observers) observer();
    };
    if (executor) executor(std::move(notify));
    else notify();
}

std::string AppUpdateManager::userAgent() const { return "Vanto/" + bundle_.version + " (Linux)"; }

// --- Automatic checks ---------------------------------------------------------

void AppUpdateManager::startAutomaticUpdateChecks() {
    {
        std::lock_guard lock(timerMutex_);
        schedule_.start(monotonicSeconds());
        // The thread starts only once; a later start just replaces the schedule and wakes the
        // thread to recompute its deadline.
        if (!timerThread_.joinable()) timerThread_ = std::thread([this] { runTimer(); });
    }
    timerWake_.notify_all();
}

void AppUpdateManager::runTimer() {
    std::unique_lock lock(timerMutex_);
    while (!timerStopping_) {
        auto deadline = schedule_.nextDeadline();
        if (!deadline) {
            timerWake_.wait(lock);
            continue;
        }
        const double wait = *deadline - monotonicSeconds();
        if (wait > 0) {
            // A notify from a start or the destructor ends the wait early, and the loop then
            // re-reads timerStopping_ and the deadline.
            timerWake_.wait_for(lock, std::chrono::duration<double>(wait));
            continue;
        }
        const int due = schedule_.takeDue(monotonicSeconds());
        // The lock is released while checks are queued, so startAutomaticUpdateChecks and the
        // destructor are not held up.
        lock.unlock();
        for (int i = 0; i < due; ++i) {
            // The setting is read for each due check; a check that comes due while checks are
            // disabled is dropped, not deferred.
            if (autoCheckEnabled()) checkForUpdatesAsync(true);
        }
        lock.lock();
    }
}

// --- Release check ---------------------------------------------------------------

void AppUpdateManager::checkForUpdatesAsync(bool silent) {
    checkQueue_.async([this, silent] { checkForUpdates(silent); });
}

void AppUpdateManager::checkForUpdates(bool silent) {
    // A silent check never shows Checking and never reports failures.
    if (!silent) setStatus(update_status::Checking{});

    HttpResponse response;
    if (configuration_.apiBase.empty() || configuration_.owner.empty()) {
        response.errorDescription = "No release source is configured for this build.";
    } else {
        HttpRequest request;
        request.url = configuration_.releaseURL();
        request.headers = {{"Accept", "application/vnd.github+json"}, {"User-Agent", userAgent()}};
        request.stallTimeoutSeconds = configuration_.checkTimeoutSeconds;
        // 16 << 20 caps the body at 16,777,216 bytes.
        request.maximumBodyBytes = 16ULL << 20;
        response = http_->get(request);
    }
    DebugLog::log([&] {
        return "Update check (" + std::string(silent ? "automatic" : "user") + "): " +
               (response.transportSucceeded ? "status " + std::to_string(response.statusCode)
                                            : response.errorDescription);
    });

    const update_status::UpToDate upToDate{bundle_.version, bundle_.commitSHA};
    if (!response.transportSucceeded) {
        if (!silent) setStatus(update_status::Failed{kCheckFailurePrefix + response.errorDescription});
        return;
    }
    // A non-success status, such as 404, still records the check time, and a user check shows up
    // to date.
    if (!response.isSuccess()) {
        {
            std::lock_guard lock(stateMutex_);
            lastCheckedDate_ = Clock::now();
            if (!silent) status_ = upToDate;
        }
        publish();
        return;
    }
    auto manifest = release::parsePayload(response.body, bundle_.version, configuration_.fallbackArchiveURL());
    // A payload that yields no manifest shows up to date to a user but leaves lastCheckedDate_
    // unchanged.
    if (!manifest) {
        if (!silent) setStatus(upToDate);
        return;
    }
    const bool offer = release::shouldOfferUpdate(bundle_.version, bundle_.commitSHA, *manifest);
    {
        std::lock_guard lock(stateMutex_);
        lastCheckedDate_ = Clock::now();
        // An automatic check never interrupts a download or an installation.
        if (!(silent && installInProgress_)) {
            if (offer) status_ = update_status::UpdateAvailable{*manifest};
            else status_ = upToDate;
        }
    }
    publish();
}

std::string AppUpdateManager::githubReleaseAPI() {
    // Built once, on the first call.
    static const std::string address = UpdateConfiguration::fromBuild().releaseURL();
    return address;
}

std::optional<ReleaseManifest> AppUpdateManager::parseGitHubReleasePayload(std::string_view bytes,
                                                                           const std::string& defaultVersion) {
    return release::parsePayload(bytes, defaultVersion, UpdateConfiguration::fromBuild().fallbackArchiveURL());
}

bool AppUpdateManager::shouldOfferUpdate(const std::string& localVersion, const std::string& localCommitSHA,
                                         const ReleaseManifest& remote) {
    return release::shouldOfferUpdate(localVersion, localCommitSHA, remote);
}

// --- Installation ---------------------------------------------------------------

void AppUpdateManager::downloadAndInstallUpdateAsync(const ReleaseManifest& manifest) {
    // Claimed here, not when the queue gets to it: a second press meanwhile must not queue a
    // second download behind the first.
    bool idle = false;
    // The flag flips only from false, so a second request returns without publishing.
    if (!installInProgress_.compare_exchange_strong(idle, true)) return;
    // Observers hear of the claim, since isInstallInProgress is now true.
    publish();
    installQueue_.async([this, manifest] { runInstallation(manifest); });
}

void AppUpdateManager::failInstallation(const std::string& message) {
    DebugLog::log([&] { return "Update installation failed: " + message; });
    // The claim is released before the status is set, so observers that read both see them agree.
    installInProgress_ = false;
    setStatus(update_status::Failed{message});
}

void AppUpdateManager::downloadAndInstallUpdate(const ReleaseManifest& manifest) {
    bool idle = false;
    if (!installInProgress_.compare_exchange_strong(idle, true)) return;
    runInstallation(manifest);
}

void AppUpdateManager::runInstallation(const ReleaseManifest& manifest) {
    // Every failure exit goes through failInstallation, which releases the claim.
    if (!isAcceptableDownloadURL(manifest.downloadURL)) return failInstallation(kInvalidURLMessage);
    setStatus(update_status::Downloading{});

    std::string error;
    auto folder = makePrivateTemporaryFolder(error);
    if (!folder) return failInstallation(kInstallErrorPrefix + error);
    const fs::path archive = *folder / UpdateConfiguration::kArchiveName;

    HttpRequest request;
    request.url = manifest.downloadURL;
    request.headers = {{"User-Agent", userAgent()}};
    request.stallTimeoutSeconds = configuration_.downloadStallTimeoutSeconds;
    request.maximumBodyBytes = configuration_.maximumDownloadBytes;
    const HttpResponse response = http_->download(request, archive);
    if (!response.transportSucceeded) return failInstallation(kInstallErrorPrefix + response.errorDescription);
    if (!response.isSuccess()) return failInstallation(kDownloadStatusMessage);

    setStatus(update_status::Installing{});
    const fs::path newBundle = *folder / UpdateConfiguration::kBundleName;
    std::error_code ec;
    if (!zip_archive::extract(archive, *folder, configuration_.extractionLimits, error) ||
        !fs::is_directory(fs::symlink_status(newBundle, ec))) {
        DebugLog::log([&] { return "Update archive refused: " + error; });
        return failInstallation(kNoBundleMessage);
    }
    if (!bundle_signature::verify(newBundle, configuration_.publicKeyHex, error)) {
        DebugLog::log([&] { return "Update bundle refused: " + error; });
        return failInstallation(kSignatureMessage);
    }

    if (bundle_.isApplicationBundle()) {
        // The exchange waits for the configured process, or for this one when none is set.
        const pid_t waitFor = configuration_.exitingProcessId != 0 ? configuration_.exitingProcessId : ::getpid();
        if (!bundle_exchange::start(waitFor, bundle_.path, newBundle, *folder, error)) {
            return failInstallation(kInstallErrorPrefix + error);
        }
        // The status stays "installing" until the process ends and the new build starts.
        std::function<void()> terminate;
        Executor executor;
        {
            std::lock_guard lock(callbackMutex_);
            terminate = terminationHandler_;
            executor = executor_;
        }
        if (!terminate) terminate = [] { std::exit(EXIT_SUCCESS); };
        // With an executor, termination is only posted, and this method returns at once.
        if (executor) executor(std::move(terminate));
        else terminate();
        return;
    }

    std::function<void(const fs::path&)> reveal;
    {
        std::lock_guard lock(callbackMutex_);
        reveal = revealHandler_;
    }
    // Outside an application bundle, the new bundle is shown rather than swapped in, and the
    // status reports its version as current.
    if (reveal) reveal(newBundle);
    else bundle_exchange::revealInFileManager(newBundle);
    installInProgress_ = false;
    setStatus(update_status::UpToDate{manifest.version, manifest.commitSHA});
}

void AppUpdateManager::waitUntilIdle() {
    // Checks may be queued, for example by the timer, while the install queue drains, and each
    // drain covers only the tasks submitted before it, so the check queue is drained again.
    checkQueue_.drain();
    installQueue_.drain();
    checkQueue_.drain();
}

}  // namespace vanto
