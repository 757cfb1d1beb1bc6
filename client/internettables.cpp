/*
 * Shows the tables an internet lobby lists and joins one by double click or by a typed code,
 * emitting chosen with the table's link. setLobby stores the lobby and refreshes at once when the
 * widget is visible; otherwise showEvent asks on the first show. refresh starts a LobbyQuery whose
 * finished signal feeds listed. A relayed row, or a typed code, goes through lookUp, which starts
 * a CodeLookup and emits chosen with the table it finds. Each new query or lookup replaces the one
 * still waiting, and both are tracked through QPointer fields.
 */
#include "client/internettables.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "client/lobbylookup.h"
#include "client/lobbyplace.h"

namespace {

// The column order must match the header labels set in the constructor.
enum Column { kNameColumn, kPlayersColumn, kWatchingColumn, kStateColumn, kCodeColumn };
// Stored on the name column of each row: the table's own link, emitted unchanged when the row is
// not relayed.
constexpr int kLinkRole = Qt::UserRole;
// A relayed table lets in whom its host admits: it is joined by its code, through the lobby.
constexpr int kRelayedRole = Qt::UserRole + 1;
constexpr int kMinWidth = 520;
const QString kNoLobby = "No internet lobby is set: Options → Internet Lobby… sets one.";

}  // namespace

InternetTables::InternetTables(QWidget* parent) : QWidget(parent) {
    setObjectName("internetTables");
    title = new QLabel("On the internet (double click to join):", this);
    title->setObjectName("internetTitle");
    tables = new QTreeWidget(this);
    tables->setObjectName("internetList");
    tables->setRootIsDecorated(false);
    tables->setUniformRowHeights(true);
    tables->setHeaderLabels({"Table", "Players", "Watching", "Game", "Code"});
    tables->header()->setStretchLastSection(false);
    tables->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tables->setMinimumSize(kMinWidth, 100);
    refreshButton = new QPushButton("Refresh", this);
    refreshButton->setObjectName("internetRefresh");
    listStatus = new QLabel(this);
    listStatus->setObjectName("internetStatus");
    listStatus->setWordWrap(true);
    codeEdit = new QLineEdit(this);
    codeEdit->setObjectName("codeEdit");
    // The text is trimmed in joinCode, so the extra length lets a pasted code with blanks around
    // it fit.
    codeEdit->setMaxLength(InvitationLink::kCodeLength + 4);  // room for stray blanks
    codeEdit->setPlaceholderText("such as K7QX4M");
    codeJoin = new QPushButton("Join", this);
    codeJoin->setObjectName("codeJoin");
    codeJoin->setAutoDefault(false);
    codeStatus = new QLabel(this);
    codeStatus->setObjectName("codeStatus");
    codeStatus->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(title, 1);
    head->addWidget(refreshButton);
    grid->addLayout(head, 0, 0, 1, 3);
    grid->addWidget(tables, 1, 0, 1, 3);
    grid->addWidget(listStatus, 2, 0, 1, 3);
    grid->addWidget(new QLabel("A table's code:", this), 3, 0);
    grid->addWidget(codeEdit, 3, 1);
    grid->addWidget(codeJoin, 3, 2);
    grid->addWidget(codeStatus, 4, 0, 1, 3);

    connect(refreshButton, &QPushButton::clicked, this, &InternetTables::refresh);
    connect(codeJoin, &QPushButton::clicked, this, &InternetTables::joinCode);
    connect(codeEdit, &QLineEdit::returnPressed, this, &InternetTables::joinCode);
    connect(tables, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // Relayed rows pass the code column's text to lookUp, which normalizes it and asks the
        // lobby; other rows emit the stored link without asking anything.
        if (item->data(kNameColumn, kRelayedRole).toBool())
            lookUp(item->text(kCodeColumn).toStdString());
        else
            emit chosen(item->data(kNameColumn, kLinkRole).toString());
    });
    // The starting lobby comes from the settings through lobbyplace; a widget not yet visible
    // waits for showEvent to ask.
    setLobby(lobbyplace::current());
}

void InternetTables::setLobby(const std::optional<InvitationLink>& lobby) {
    lobby_ = lobby;
    title->setText(lobby_ ? QString("On the internet, at %1 (double click to join):")
                                .arg(lobbyplace::text(*lobby_))
                          : QString("On the internet (double click to join):"));
    // Clearing asked_ makes the next show ask the new lobby, even when the old one had already
    // been asked.
    asked_ = false;
    if (isVisible()) refresh();
}

void InternetTables::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // asked_ keeps later shows from asking again; only Refresh or a new lobby asks afresh.
    if (!asked_) refresh();
}

void InternetTables::refresh() {
    asked_ = true;
    tables->clear();
    // With no lobby both buttons stay disabled; joinCode also returns early without a lobby.
    codeJoin->setEnabled(lobby_.has_value());
    refreshButton->setEnabled(lobby_.has_value());
    if (!lobby_) {
        listStatus->setText(kNoLobby);
        return;
    }
    // A new question replaces one still waiting.
    if (query_) query_->deleteLater();
    // The query is parented to this widget, so it is freed with the widget if it never finishes.
    query_ = new LobbyQuery(QString::fromStdString(lobby_->address), lobby_->port, this);
    connect(query_, &LobbyQuery::finished, this, &InternetTables::listed);
    listStatus->setText(QString("Asking the lobby at %1…").arg(lobbyplace::text(*lobby_)));
    query_->list();
}

void InternetTables::listed(const QList<LobbyEntry>& found, const QString& error) {
    // The finished query is released; query_ reads null once it has been deleted.
    if (query_) query_->deleteLater();
    tables->clear();
    if (!error.isEmpty()) {
        // The error is non-empty here, so error[0] exists; it is shown with a capital first letter
        // and a full stop, for example "no answer" becomes "No answer.".
        listStatus->setText(error[0].toUpper() + error.mid(1) + ".");
        return;
    }
    for (const LobbyEntry& t : found) {
        // Only what a join can read; a name is the host's: plain text, never markup.
        if (!InvitationLink::parse(CodeLookup::tableLink(t).toStdString())) continue;
        auto* item = new QTreeWidgetItem(
            tables, {t.name, QString("%1/4").arg(t.players), QString::number(t.watching),
                     t.playing ? "playing" : "waiting", t.code});
        item->setData(kNameColumn, kLinkRole, CodeLookup::tableLink(t));
        item->setData(kNameColumn, kRelayedRole, t.relayed);
        item->setToolTip(kNameColumn,
                         t.relayed ? t.place() + " (through the lobby's relay)" : t.place());
    }
    // found counts entries before the filter above, so the message depends on what the lobby sent,
    // not on how many rows were added.
    listStatus->setText(found.isEmpty() ? "The lobby lists no tables now." : QString());
}

void InternetTables::joinCode() {
    if (!lobby_) return;
    const QString typed = codeEdit->text().trimmed();
    // An empty result from normalizedCode is taken as text that is not a code.
    const std::string code = InvitationLink::normalizedCode(typed.toStdString());
    if (code.empty()) {
        codeStatus->setText("A code is six letters and digits, such as K7QX4M.");
        return;
    }
    lookUp(code);
}

void InternetTables::lookUp(const std::string& typed) {
    // The code is normalized again because a relayed row's code comes from the list, not through
    // joinCode.
    const std::string code = InvitationLink::normalizedCode(typed);
    if (!lobby_ || code.empty()) return;
    // The lookup link is the lobby's address and port with the code added.
    InvitationLink link = *lobby_;
    link.code = code;
    // Replacing an unfinished lookup discards the earlier code's lookup.
    if (lookup_) lookup_->deleteLater();
    lookup_ = new CodeLookup(link, this);
    connect(lookup_, &CodeLookup::found, this, [this](const QString& table) {
        codeStatus->clear();
        emit chosen(table);
    });
    // A failure shows the lookup's own message in codeStatus.
    connect(lookup_, &CodeLookup::failed, codeStatus, &QLabel::setText);
    codeStatus->setText(QString("Asking the lobby for %1…").arg(QString::fromStdString(code)));
    lookup_->start();
}
