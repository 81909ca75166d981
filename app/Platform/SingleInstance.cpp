#include "Platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Utilities/Paths.h"

namespace vanto {

namespace {
constexpr int kConnectTimeoutMs = 500;
constexpr int kMessageTimeoutMs = 1000;
const QByteArray kReopenMessage = "reopen\n";
}  // namespace

QString SingleInstance::defaultServerName() {
    const QByteArray folder = QByteArray::fromStdString(paths::configDirectory().string());
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(12);
    const QString name = QString("vanto-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
    // The user's runtime folder is one per user and session, whatever TMPDIR a launch has;
    // without it, a bare name puts the socket in the temporary folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    if (runtime == nullptr || runtime[0] != '/' || !std::filesystem::is_directory(runtime, error)) return name;
    return QString::fromStdString((std::filesystem::path(runtime) / name.toStdString()).string());
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::notifyRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kReopenMessage);
    socket.waitForBytesWritten(kMessageTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void()> onReopen) {
    onReopen_ = std::move(onReopen);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverName_)) {
        // A socket left by an instance that crashed: nobody answers on it, so take it over.
        if (server_->serverError() != QAbstractSocket::AddressInUseError || notifyRunningInstance()) return false;
        QLocalServer::removeServer(serverName_);
        if (!server_->listen(serverName_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only the one known message is acted on; anything else is dropped.
                if (socket->bytesAvailable() > kReopenMessage.size() * 4) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine()) return;
                if (socket->readLine() == kReopenMessage && onReopen_) onReopen_();
            });
        }
    });
    return true;
}

}  // namespace vanto
