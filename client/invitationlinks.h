#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// The invitation links of a hosted game, one a row, each with a Copy button that
// puts its link on the clipboard for the player to paste into a chat.
class InvitationLinks : public QWidget {
    Q_OBJECT
  public:
    explicit InvitationLinks(const QStringList& links, QWidget* parent = nullptr);

    QList<QLabel*> linkLabels;
    QList<QPushButton*> copyButtons;
};
