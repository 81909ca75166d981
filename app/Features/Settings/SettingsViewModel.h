#pragma once

#include <QObject>
#include <QString>

namespace vanto {

/// The settings section's own state: which tab is shown. It lives as long as the section's view.
class SettingsViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFirstTab = "Cursor";

    using QObject::QObject;

    const QString& selectedTab() const { return selectedTab_; }
    /// Only the tab buttons write it; choosing a tab saves nothing.
    void setSelectedTab(const QString& tab);

signals:
    void selectedTabChanged();

private:
    QString selectedTab_ = kFirstTab;
};

}  // namespace vanto
