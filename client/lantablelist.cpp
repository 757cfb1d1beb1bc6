#include "client/lantablelist.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "net/lanannouncer.h"
#include "net/lanfinder.h"
#include "net/protocol.h"

namespace {

constexpr std::uint16_t kGamePort = 7775;
enum Column { kHostColumn, kPlayersColumn, kWatchingColumn, kStateColumn, kAddressColumn };
constexpr int kJoinRole = Qt::UserRole;     // what a double click joins; empty for none
constexpr int kRowRole = Qt::UserRole + 1;  // which table, to keep it selected
constexpr int kMinWidth = 520;

QString joinAddress(const lan::TableRow& row) {
    QStringList each;
    for (const std::string& a : row.addresses) {
        const QString address = QString::fromStdString(a);
        // Another port travels as an invitation link, which the join reads whole.
        each << (row.table.port == kGamePort
                     ? address
                     : "quivelo://" + lan::addressWithPort(address, row.table.port));
    }
    return each.join(',');
}

}  // namespace

LanTableList::LanTableList(QWidget* parent) : QTreeWidget(parent), finder_(new LanFinder(this)) {
    setObjectName("lanTables");
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setHeaderLabels({"Host", "Players", "Watching", "Game", "Address"});
    // Each column as wide as what it shows, so no name or address is cut; the list
    // scrolls sideways when the dialog is narrower than that.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setMinimumSize(kMinWidth, 120);
    redraw_.setSingleShot(true);
    redraw_.setInterval(kRedrawMs);
    connect(&redraw_, &QTimer::timeout, this, [this] {
        if (std::exchange(pending_, false)) changed();
    });
    connect(finder_, &LanFinder::changed, this, &LanTableList::changed);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const QString address = item->data(kAddressColumn, kJoinRole).toString();
        if (!address.isEmpty()) emit chosen(address);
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
        currentItem() ? currentItem()->data(0, kRowRole).toString() : QString();
    clear();
    for (const lan::TableRow& row : lan::rowsOf(finder_->tables())) {
        const lan::Table& t = row.table;
        const bool own = std::any_of(
            row.addresses.begin(), row.addresses.end(),
            [&](const std::string& a) { return lan::isOwnTable(QString::fromStdString(a), t); });
        QStringList places;
        for (const std::string& a : row.addresses)
            places << lan::addressWithPort(QString::fromStdString(a), t.port);
        const QString more =
            places.size() > 1 ? QString(" and %1 more").arg(places.size() - 1) : QString();
        auto* item = new QTreeWidgetItem(
            this, {QString::fromStdString(t.name) + (own ? " (your table)" : ""),
                   QString("%1/4").arg(t.players), QString::number(t.watchers),
                   t.playing ? "playing" : "waiting", places.front() + more});
        item->setData(kAddressColumn, kJoinRole, own ? QString() : joinAddress(row));
        item->setToolTip(kAddressColumn, places.join('\n'));
        const QString key = t.id != 0 ? QString("%1 %2").arg(t.id).arg(t.port) : places.front();
        item->setData(0, kRowRole, key);
        if (t.version != protocol::kVersion)
            item->setToolTip(kHostColumn,
                             QString("version %1").arg(QString::fromStdString(t.version)));
        if (key == selected) setCurrentItem(item);
    }
    // The dialog widens to show every column whole, within most of the screen.
    int whole = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c)
        whole += std::max(sizeHintForColumn(c), header()->sectionSizeHint(c));
    const int screenWidth = screen() ? screen()->availableGeometry().width() : whole;
    setMinimumWidth(std::clamp(whole, kMinWidth, std::max(kMinWidth, screenWidth * 3 / 4)));
}
