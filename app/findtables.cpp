#include "app/findtables.h"

#include <QTimer>

#include "net/lanfinder.h"

FindTables::FindTables(int seconds, std::FILE* out)
    : seconds_(seconds), out_(out), finder_(new LanFinder(this)) {}

void FindTables::run() {
    if (!finder_->start()) {
        // No network to look on (or discovery turned off): nothing is found.
        QTimer::singleShot(0, this, [this] { emit finished(0); });
        return;
    }
    QTimer::singleShot(seconds_ * 1000, this, [this] {
        print();
        emit finished(0);
    });
}

void FindTables::print() {
    for (const lan::FoundTable& f : finder_->tables()) {
        const lan::Table& t = f.table;
        const QString line =
            // One pass of arg: a table's name may itself hold "%1".
            QString("%1\t%2\t%3/4\t%4\t%5\n")
                .arg(lan::addressWithPort(QString::fromStdString(f.address), t.port),
                     QString::fromStdString(t.name), QString::number(t.players),
                     QString::number(t.watchers), t.playing ? "playing" : "waiting");
        std::fputs(line.toUtf8().constData(), out_);
    }
    std::fflush(out_);
}
