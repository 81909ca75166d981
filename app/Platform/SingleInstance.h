#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QLocalServer;

namespace vanto {

/// Keeps one running application per user and settings folder: the first launch listens on a
/// local socket that only its user can reach; a later launch tells it to reopen and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// The socket for this user and settings folder: `$XDG_RUNTIME_DIR/vanto-<user>-<digest of
    /// the settings folder>`, or that name in the temporary folder when the runtime folder is
    /// not set.
    static QString defaultServerName();

    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Asks a running instance to reopen; true when one answered (this launch should end).
    bool notifyRunningInstance();
    /// Becomes the running instance: `onReopen` runs on the main thread for each later launch.
    bool listen(std::function<void()> onReopen);

private:
    QString serverName_;
    QLocalServer* server_ = nullptr;
    std::function<void()> onReopen_;
};

}  // namespace vanto
