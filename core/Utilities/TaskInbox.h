#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace vanto {

/// Tasks handed from any thread to the one thread that runs them, oldest first. The hand-over is
/// a mutex, which thread checkers follow. Tasks still waiting are dropped with the inbox.
class TaskInbox {
public:
    /// Any thread.
    void push(std::function<void()> task) {
        std::lock_guard guard(mutex_);
        tasks_.push_back(std::move(task));
    }

    /// Runs the oldest waiting task, outside the lock (it may push more); false when none waited.
    bool runOldest() {
        std::function<void()> task;
        {
            std::lock_guard guard(mutex_);
            if (tasks_.empty()) return false;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        return true;
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace vanto
