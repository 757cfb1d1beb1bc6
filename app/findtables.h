#pragma once

#include <QObject>
#include <cstdio>

class LanFinder;

// quivelo-bot --find: lists the tables found on the local network within a few
// seconds, one a line, fields separated by tabs (a name may hold blanks):
//   ADDRESS:PORT  NAME  n/4  WATCHERS  waiting|playing
class FindTables : public QObject {
    Q_OBJECT
  public:
    FindTables(int seconds, std::FILE* out);
    void run();  // `finished` follows with the exit code

  signals:
    void finished(int code);

  private:
    void print();

    int seconds_;
    std::FILE* out_;
    LanFinder* finder_;
};
