#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vanto {

/// Scheduling hint of a queue's worker thread, from most to least urgent.
enum class QualityOfService { userInteractive, userInitiated, defaultClass, utility, background };

/// A serial work queue: one worker thread runs the submitted tasks one at a time,
/// in submission order. Work is handed over with `async` (returns at once) or
/// `sync` (waits for the task). Destroying the queue runs the tasks already
/// submitted, then joins the worker.
class SerialQueue {
public:
    SerialQueue(std::string label, QualityOfService qos);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    QualityOfService qualityOfService() const { return qos_; }

    /// Queues `task` and returns at once.
    void async(std::function<void()> task);

    /// Runs `task` on the queue and waits for it. Called from the queue's own
    /// thread it runs the task inline (a serial queue cannot wait for itself).
    void sync(const std::function<void()>& task);

    /// Waits until every task submitted before this call has run.
    void drain();

    /// Waits at most `seconds` for the tasks submitted before this call;
    /// returns whether they all ran in time.
    bool drainFor(double seconds);

    /// True when called from this queue's worker thread.
    bool isCurrent() const;

    /// Number of tasks waiting or running.
    std::size_t pendingCount() const;

private:
    void run();

    const std::string label_;
    const QualityOfService qos_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::uint64_t submitted_ = 0;
    std::uint64_t completed_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace vanto
