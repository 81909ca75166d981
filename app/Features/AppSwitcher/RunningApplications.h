#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QString>

namespace vanto {

/// One running application as the desktop shows it: its top-level windows grouped by window
/// class and process.
struct RunningApplication {
    /// The application's name (its window class); none when the windows carry no class.
    std::optional<QString> localizedName;
    /// The largest icon its windows carry; null when there is none.
    QImage icon;
    long processIdentifier = 0;
    /// The application's windows in the window manager's order (X11 window ids).
    std::vector<unsigned long> windows;
};

/// The desktop's list of running applications and their activation.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    /// The regular applications (those with a taskbar entry), in the window manager's order,
    /// without this process.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    /// Asks the window manager to bring the application's window to the front. Failures (the
    /// application quit meanwhile) are silent.
    virtual void activate(const RunningApplication& application) = 0;

    /// The desktop's list: X11's window manager (EWMH) when the application runs on X11, else an
    /// empty list.
    static std::shared_ptr<RunningApplications> system();
};

}  // namespace vanto
