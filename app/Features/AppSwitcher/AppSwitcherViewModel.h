#pragma once

#include <memory>
#include <vector>

#include <QObject>

#include "Features/AppSwitcher/RunningApplications.h"

namespace vanto {

/// The switcher's list of running applications. Main thread only.
class AppSwitcherViewModel : public QObject {
    Q_OBJECT
public:
    /// Lists the applications at once.
    explicit AppSwitcherViewModel(std::shared_ptr<RunningApplications> source = RunningApplications::system(),
                                  QObject* parent = nullptr);

    const std::vector<RunningApplication>& runningApps() const { return runningApps_; }
    /// The highlighted card; nothing changes it, so the first card is highlighted.
    int selectedIndex() const { return selectedIndex_; }

    /// Reads the running applications afresh, in the window manager's order.
    void refreshRunningApps();
    /// Brings the application to the front; a failure is silent.
    void activate(const RunningApplication& app);

signals:
    void runningAppsChanged();

private:
    std::shared_ptr<RunningApplications> source_;
    std::vector<RunningApplication> runningApps_;
    int selectedIndex_ = 0;
};

}  // namespace vanto
