/*
 * Keeps a snapshot of the source's running applications and passes activation on to it. A null
 * source gives an empty list and makes activate do nothing.
 */
#include "Features/AppSwitcher/AppSwitcherViewModel.h"

namespace vanto {

AppSwitcherViewModel::AppSwitcherViewModel(std::shared_ptr<RunningApplications> source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {
    refreshRunningApps();
}

void AppSwitcherViewModel::refreshRunningApps() {
    runningApps_ = source_ ? source_->runningApplications() : std::vector<RunningApplication>{};
    emit runningAppsChanged();
}

void AppSwitcherViewModel::activate(const RunningApplication& app) {
    if (source_) source_->activate(app);
}

}  // namespace vanto
