#include "platform/singleinstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

constexpr int kAskTimeoutMs = 2000;
const QByteArray kRestore = "restore";
const QByteArray kOpen = "open ";

bool printable(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
}

// A folder that only this user can enter: a real folder (no link), his own, mode
// 0700; made so when it does not exist. Anything else another user may have made
// first, to receive this user's invitation links.
bool privateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(name.constData(), 0700) != 0) return false;
        if (::lstat(name.constData(), &st) != 0) return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// Whether the program at the other end of a local connection runs as this user.
bool sameUser(const QLocalSocket* s) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

}  // namespace

QString runtimeFolder() {
    const QString uid = QString::number(::geteuid());
    QStringList candidates;
    if (const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR"); !xdg.isEmpty())
        candidates << xdg;
    candidates << QDir::temp().filePath("quivelo-" + uid);
    const QString cache = QDir::home().filePath(".cache");
    if (QDir().mkpath(cache)) candidates << QDir(cache).filePath("quivelo-runtime");
    for (const QString& dir : candidates)
        if (privateFolder(dir)) return dir;
    return {};
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::CheckPrevInstance(const QString& name, bool restore, const QString& openText) {
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) return false;  // no private place: every copy runs on its own
    const QString base = QDir(folder).filePath(name);
    auto lock = std::make_unique<QLockFile>(base + ".lock");
    lock->setStaleLockTime(0);  // a copy that died leaves a lock whose owner is gone
    if (lock->tryLock(0)) {
        lock_ = std::move(lock);
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);  // 0600
        QLocalServer::removeServer(base);
        server_->listen(base);
        ::chmod(QFile::encodeName(base).constData(), 0600);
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
    // The socket is the user's own, but any program of his may write to it; no
    // program of another user may.
    if (open_ >= kMaxConnections || !sameUser(s)) {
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
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) return nullptr;
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(name + ".lock"));
    lock->setStaleLockTime(0);
    lock->tryLock(0);
    return lock;
}

}  // namespace platform
