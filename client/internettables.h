#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "net/invitationlink.h"
#include "net/lobbyquery.h"

class CodeLookup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "On the internet": the tables the player's internet lobby lists, asked when the
// section is first shown and on Refresh, and a field for a table's code. A double
// click, or a code the lobby knows, chooses a table.
class InternetTables : public QWidget {
    Q_OBJECT
  public:
    explicit InternetTables(QWidget* parent = nullptr);

    // The lobby to ask, none when the player has set none.
    void setLobby(const std::optional<InvitationLink>& lobby);

    QLabel* title = nullptr;
    QTreeWidget* tables = nullptr;
    QPushButton* refreshButton = nullptr;
    QLabel* listStatus = nullptr;  // why no table shows, or that the lobby is being asked
    QLineEdit* codeEdit = nullptr;
    QPushButton* codeJoin = nullptr;
    QLabel* codeStatus = nullptr;

  signals:
    // The table's own link, quivelo://ADDRESS[:PORT].
    void chosen(const QString& link);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();
    void listed(const QList<LobbyEntry>& found, const QString& error);
    void joinCode();
    // Asks the lobby for the table with `code`, then chooses it.
    void lookUp(const std::string& typed);

    std::optional<InvitationLink> lobby_;
    QPointer<LobbyQuery> query_;
    QPointer<CodeLookup> lookup_;
    bool asked_ = false;
};
