#include "platform/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

namespace platform {

namespace {

constexpr int kAskTimeoutMs = 2000;
const QByteArray kRestore = "restore";
const QByteArray kOpen = "open ";

bool printable(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
}

}  // namespace

QString runtimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::CheckPrevInstance(const QString& name, bool restore, const QString& openText) {
    const QString base = QDir(runtimeFolder()).filePath(name);
    auto lock = std::make_unique<QLockFile>(base + ".lock");
    lock->setStaleLockTime(0);  // a copy that died leaves a lock whose owner is gone
    if (lock->tryLock(0)) {
        lock_ = std::move(lock);
        server_ = new QLocalServer(this);
        QLocalServer::removeServer(base);
        server_->listen(base);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection())
                accept(s);
        });
        return false;
    }
    if (restore) {
        const QByteArray request = openText.isEmpty() ? kRestore : kOpen + openText.toUtf8();
        QLocalSocket s;
        s.connectToServer(base);
        if (request.size() < kMaxRequest && s.waitForConnected(kAskTimeoutMs)) {
            s.write(request + '\n');
            s.waitForBytesWritten(kAskTimeoutMs);
            s.disconnectFromServer();
        }
    }
    return true;
}

void SingleInstance::accept(QLocalSocket* s) {
    // The socket is the user's own, but any program of his may write to it.
    if (open_ >= kMaxConnections) {
        s->abort();
        s->deleteLater();
        return;
    }
    ++open_;
    connect(s, &QObject::destroyed, this, [this] { --open_; });
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QLocalSocket::readyRead, this, [this, s] { read(s); });
    QTimer::singleShot(kRequestTimeoutMs, s, [s] {
        s->abort();
        s->deleteLater();
    });
    if (s->bytesAvailable() > 0) read(s);
}

void SingleInstance::read(QLocalSocket* s) {
    if (s->property("done").toBool()) return;
    QByteArray buffer = s->property("buffer").toByteArray();
    buffer += s->read(kMaxRequest - buffer.size());
    const int end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() < kMaxRequest) {
        s->setProperty("buffer", buffer);
        return;
    }
    s->setProperty("done", true);
    s->abort();
    s->deleteLater();
    if (end >= 0) handle(buffer.left(end));
}

void SingleInstance::handle(const QByteArray& line) {
    if (line == kRestore) {
        if (onRestore_) onRestore_();
    } else if (line.startsWith(kOpen) && line.size() > kOpen.size() &&
               printable(line.mid(kOpen.size()))) {
        if (onRestore_) onRestore_();
        if (onOpen_) onOpen_(QString::fromLatin1(line.mid(kOpen.size())));
    }
}

std::unique_ptr<QLockFile> createNamedMutex(const QString& name) {
    auto lock = std::make_unique<QLockFile>(QDir(runtimeFolder()).filePath(name + ".lock"));
    lock->setStaleLockTime(0);
    lock->tryLock(0);
    return lock;
}

}  // namespace platform
