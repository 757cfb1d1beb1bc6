#pragma once

#include <QPointer>
#include <QWidget>

class LobbyListing;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The host's side of the internet lobby in the host dialog: whether a table hosted
// for others is listed there, publicly or known only by its code (kept in the
// settings file as the player changes them), and once the lobby has answered the
// table's code and link to copy.
class LobbyHostBox : public QWidget {
    Q_OBJECT
  public:
    explicit LobbyHostBox(QWidget* parent = nullptr);

    // The listing of the table this window hosts; null for none.
    void showListing(LobbyListing* listing);

    QCheckBox* listCheck = nullptr;
    QRadioButton* publicChoice = nullptr;
    QRadioButton* privateChoice = nullptr;
    QLabel* hint = nullptr;       // why the box cannot be ticked
    QLabel* codeLabel = nullptr;  // the code and link friends join with
    QPushButton* codeCopy = nullptr;

  private:
    void showCode();

    QPointer<LobbyListing> listing_;
};
