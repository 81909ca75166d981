/*
 * Runs submitted tasks in order on one worker thread that the constructor starts. async appends to
 * tasks_ and counts submitted_ under mutex_, then wakes the worker through wake_. run pops one
 * task at a time, runs it outside the lock and counts completed_, then signals idle_. drain and
 * drainFor wait on idle_ for a snapshot of submitted_. The destructor sets stopping_, and the
 * worker exits only once the deque is empty.
 */
#include "Utilities/SerialQueue.h"

#include <chrono>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vanto {
namespace {

// Niceness the worker thread asks for. Raising priority above the default
// needs privileges, so the urgent classes stay at the process's own level.
int niceValue(QualityOfService qos) {
    switch (qos) {
    case QualityOfService::userInteractive:
    case QualityOfService::userInitiated:
    case QualityOfService::defaultClass: return 0;
    case QualityOfService::utility: return 5;
    case QualityOfService::background: return 10;
    }
    // Reached only for a value outside the listed enumerators.
    return 0;
}

void nameCurrentThread(const std::string& label) {
    // Thread names hold 15 characters: keep the distinctive tail of the label.
    constexpr std::size_t kMaxThreadNameChars = 15;
    // For example, "com.vanto.update.check" (22 characters) becomes "to.update.check".
    std::string name = label.size() > kMaxThreadNameChars ? label.substr(label.size() - kMaxThreadNameChars) : label;
    pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace

SerialQueue::SerialQueue(std::string label, QualityOfService qos) : label_(std::move(label)), qos_(qos) {
    // The thread starts in the body, after every member, including the mutex and the flags, is
    // constructed.
    worker_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        // A thread cannot join itself, so a queue destroyed by one of its own tasks detaches its
        // worker.
        if (worker_.get_id() == std::this_thread::get_id()) {
            worker_.detach();
        } else {
            worker_.join();
        }
    }
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ++submitted_;
    }
    wake_.notify_one();
}

void SerialQueue::sync(const std::function<void()>& task) {
    // On the worker, waiting would block behind the very task that is running, and the wait would
    // never end.
    if (isCurrent()) {
        task();
        return;
    }
    // The locals on the stack stay valid because this call does not return until the task has set
    // done.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    async([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void SerialQueue::drain() {
    // On the worker, no earlier task can finish while this one waits, so waiting is skipped;
    // drainFor reports false for the same case.
    if (isCurrent()) return;
    std::unique_lock lock(mutex_);
    // Tasks submitted later do not extend the wait: with 7 submitted and 5 completed, the wait
    // ends at 7 even if more arrive.
    const std::uint64_t target = submitted_;
    idle_.wait(lock, [&] { return completed_ >= target; });
}

bool SerialQueue::drainFor(double seconds) {
    if (isCurrent()) return false;
    std::unique_lock lock(mutex_);
    const std::uint64_t target = submitted_;
    return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return completed_ >= target; });
}

bool SerialQueue::isCurrent() const { return worker_.get_id() == std::this_thread::get_id(); }

std::size_t SerialQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    // A running task still counts, because completed_ rises only after the task returns.
    return static_cast<std::size_t>(submitted_ - completed_);
}

void SerialQueue::run() {
    nameCurrentThread(label_);
    // The kernel thread id applies the niceness to this thread alone, not to the whole process.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), niceValue(qos_));
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            // A wake-up with an empty deque can only mean stopping; queued tasks run before the
            // worker exits.
            if (tasks_.empty()) return;  // stopping and nothing left
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (...) {
            // A task's failure must not take the queue down with it.
        }
        {
            std::lock_guard lock(mutex_);
            // A task that threw is counted too, so drain does not hang on it.
            ++completed_;
        }
        idle_.notify_all();
    }
}

}  // namespace vanto
