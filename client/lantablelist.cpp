#include "client/lantablelist.h"

#include <QHeaderView>
#include <utility>

#include "net/lanfinder.h"
#include "net/protocol.h"

namespace {

constexpr std::uint16_t kGamePort = 7775;
enum Column { kHostColumn, kPlayersColumn, kWatchingColumn, kStateColumn, kAddressColumn };

QString joinAddress(const lan::FoundTable& f) {
    const QString address = QString::fromStdString(f.address);
    // Another port travels as an invitation link, which the join reads whole.
    return f.table.port == kGamePort ? address
                                     : "quivelo://" + lan::addressWithPort(address, f.table.port);
}

}  // namespace

LanTableList::LanTableList(QWidget* parent) : QTreeWidget(parent), finder_(new LanFinder(this)) {
    setObjectName("lanTables");
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setHeaderLabels({"Host", "Players", "Watching", "", "Address"});
    header()->setStretchLastSection(true);
    // Wide enough for every column and an IPv4 address; an IPv6 one may scroll.
    setMinimumSize(520, 120);
    setColumnWidth(kHostColumn, 150);
    setColumnWidth(kPlayersColumn, 55);
    setColumnWidth(kWatchingColumn, 65);
    setColumnWidth(kStateColumn, 60);
    redraw_.setSingleShot(true);
    redraw_.setInterval(kRedrawMs);
    connect(&redraw_, &QTimer::timeout, this, [this] {
        if (std::exchange(pending_, false)) changed();
    });
    connect(finder_, &LanFinder::changed, this, &LanTableList::changed);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        emit chosen(item->data(kAddressColumn, Qt::UserRole).toString());
    });
}

void LanTableList::showEvent(QShowEvent* event) {
    QTreeWidget::showEvent(event);
    finder_->start();
}

void LanTableList::hideEvent(QHideEvent* event) {
    // Nobody looks: stop asking the network.
    finder_->stop();
    QTreeWidget::hideEvent(event);
}

void LanTableList::changed() {
    // The first change shows at once; the ones that follow within the interval wait
    // for its end and show together.
    if (redraw_.isActive()) {
        pending_ = true;
        return;
    }
    refill();
    redraw_.start();
}

void LanTableList::refill() {
    const QString selected =
        currentItem() ? currentItem()->data(kAddressColumn, Qt::UserRole).toString() : QString();
    clear();
    for (const lan::FoundTable& f : finder_->tables()) {
        const lan::Table& t = f.table;
        const QString address = joinAddress(f);
        auto* item = new QTreeWidgetItem(
            this, {QString::fromStdString(t.name), QString("%1/4").arg(t.players),
                   QString::number(t.watchers), t.playing ? "playing" : "waiting",
                   lan::addressWithPort(QString::fromStdString(f.address), t.port)});
        item->setData(kAddressColumn, Qt::UserRole, address);
        if (t.version != protocol::kVersion)
            item->setToolTip(kHostColumn,
                             QString("version %1").arg(QString::fromStdString(t.version)));
        if (address == selected) setCurrentItem(item);
    }
}
