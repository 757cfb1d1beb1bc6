#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

class QMessageBox;
class Tchat;

// Notices a host that stops answering though its connection looks alive (a frozen
// program whose machine still answers TCP keepalives). At login and every 10 s
// after, the client asks whether the host is there; a host that has answered once
// and then stays silent for 30 s brings up a box that offers to wait or to leave,
// and the box goes when the host is heard again. A host that never answers (an
// older one) is not judged, so the first question goes with the login: a host that
// freezes in its first seconds has answered it.
class HostLiveness {
  public:
    static constexpr int kAskMs = 10000;
    static constexpr int kSilenceMs = 30000;
    static constexpr const char* kText = "The host is not answering.";

    explicit HostLiveness(Tchat& window);
    ~HostLiveness();

    // This copy sent its login to a table it does not host: the questions begin.
    void loggedIn();
    // Something came from the host.
    void heard();
    // CMD_iamhere: the host answers the question.
    void answered();
    // Shorter waits for tests.
    void setTimes(int askMs, int silenceMs);

  private:
    void tick();
    void ask();

    Tchat& w_;
    QTimer asker_;
    QElapsedTimer silent_;
    bool answers_ = false;
    int silenceMs_ = kSilenceMs;
    QPointer<QMessageBox> box_;
};
