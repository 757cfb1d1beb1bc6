#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform {

// One running copy per user: the first copy holds a lock file named after the
// instance and listens on a local socket of the same name; a later copy finds the
// lock taken, sends the first copy one request through that socket, and ends.
//
// A request is one line of printable ASCII ended by "\n", at most kMaxRequest
// bytes: "restore" (come forward) or "open TEXT" (come forward and open TEXT, a
// link). One request a connection; anything else is dropped unread.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxRequest = 512;
    static constexpr int kMaxConnections = 4;  // at once; more are closed at once
    static constexpr int kRequestTimeoutMs = 2000;

    SingleInstance() = default;
    ~SingleInstance() override;

    // True when another copy already holds `name`; with `restore` it is asked to
    // come forward, and to open `openText` when that is not empty. Otherwise this
    // copy now holds the name.
    bool CheckPrevInstance(const QString& name, bool restore, const QString& openText = {});

    // Called in the first copy when a later copy asks it to come forward.
    void setOnRestore(std::function<void()> onRestore) { onRestore_ = std::move(onRestore); }
    // Called in the first copy, after coming forward, with the TEXT of "open TEXT".
    void setOnOpen(std::function<void(const QString&)> onOpen) { onOpen_ = std::move(onOpen); }

  private:
    void accept(QLocalSocket* socket);
    void read(QLocalSocket* socket);
    void handle(const QByteArray& line);

    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    int open_ = 0;
    std::function<void()> onRestore_;
    std::function<void(const QString&)> onOpen_;
};

// A named object held for the life of the process (nothing waits on it); null
// without a runtime folder.
std::unique_ptr<QLockFile> createNamedMutex(const QString& name);

// Where the lock files and the local sockets live: the user's runtime folder when
// it is his alone (his own, mode 0700), else a private folder of his own in /tmp or
// under ~/.cache; empty when there is none.
QString runtimeFolder();

}  // namespace platform
