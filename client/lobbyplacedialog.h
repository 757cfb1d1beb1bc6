#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Options → Internet Lobby…: where the player's internet lobby is, LOBBY[:PORT].
// OK keeps it (empty: none); what is no lobby's place is said and not kept.
class LobbyPlaceDialog : public QDialog {
    Q_OBJECT
  public:
    explicit LobbyPlaceDialog(QWidget* parent = nullptr);

    QLineEdit* placeEdit = nullptr;
    QLabel* problemLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

  private:
    void confirm();
};
