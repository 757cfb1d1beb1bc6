#pragma once

#include <QString>
#include <QStringList>

// Two network namespaces of the test's own joined by a virtual cable: A holds
// 10.77.0.1/24 and fd77::1/64, B 10.77.0.2/24 and fd77::2/64 (and any more
// addresses a test adds). Discovery traffic stays between them. Needs root.
class LanCable {
  public:
    LanCable();
    ~LanCable();

    bool ready() const { return ready_; }
    // Moves the calling process into B, with discovery switched on for it.
    bool enterB();
    // The command that runs a program in A or in B.
    QStringList inA() const { return {"ip", "netns", "exec", a_}; }
    QStringList inB() const { return {"ip", "netns", "exec", b_}; }
    int ipA(const QString& arguments) const;
    int ipB(const QString& arguments) const;

  private:
    QString a_, b_;
    bool ready_ = false;
};
