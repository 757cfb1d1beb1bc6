#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// The invitation links of a hosted game, one a row, each with a Copy button that
// puts its link on the clipboard for the player to paste into a chat; beside each,
// the same table's browser link with a Copy button of its own, for friends without
// the program, while the host serves browsers.
class InvitationLinks : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kCopiedMs = 2000;  // "Copied" shows this long

    explicit InvitationLinks(const QStringList& links, QWidget* parent = nullptr);

    void showBrowserLinks(bool shown);

    QList<QLabel*> linkLabels;
    QList<QPushButton*> copyButtons;
    QList<QLabel*> browserLabels;
    QList<QPushButton*> browserCopyButtons;
};

// Puts `text` on the clipboard and lets the button read "Copied" for a moment.
void copyWithThanks(QPushButton* button, const QString& text);
