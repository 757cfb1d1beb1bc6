#pragma once

#include <QDialog>
#include <QStringList>

class InternetTables;
class InvitationLinks;
class LanTableList;
class LobbyHostBox;
class LobbyListing;
struct InvitationLink;
class PortForward;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Asks how to play with others: host a game here (listed in an internet lobby if
// the player wants) or join one at a host's address, found on the local network or
// in the lobby, under the player's name. The name and the last host are kept
// in the settings file ("Playername", "Lasthost") and offered the next time; a
// player who never typed a name is offered his login name.
class HostJoinDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Role { Host, Join };

    explicit HostJoinDialog(Role role, QWidget* parent = nullptr);

    // The command line of the copy that takes over: NAME ADDRESS true|false
    // (ADDRESS may be an invitation link, pasted).
    QStringList arguments() const;

    // The router forwarding of the game this window hosts, shown while the dialog is
    // open, with its browser link when that game serves browsers.
    void showForwarding(const PortForward* forward, bool servesBrowsers = false);

    // The internet lobby's listing of the game this window hosts; null for none.
    void showListing(LobbyListing* listing);
    // Lists the tables of this lobby rather than the player's own.
    void showLobby(const InvitationLink& lobby);

    // The browser link that the QR code gives, or empty when none is shown.
    QString qrLink() const { return qrLink_; }

    QRadioButton* hostChoice = nullptr;
    QRadioButton* joinChoice = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLineEdit* addressEdit = nullptr;
    LanTableList* lanTables = nullptr;         // games found on the local network
    InternetTables* internetTables = nullptr;  // and those an internet lobby lists
    LobbyHostBox* lobbyHost = nullptr;         // whether a hosted game is listed there
    QLabel* addressesLabel = nullptr;          // where others find a hosted game
    InvitationLinks* links = nullptr;          // the same as links to copy
    QCheckBox* forwardCheck = nullptr;         // ask the router to forward the game port
    QLabel* internetLabel = nullptr;           // the link for friends on the internet, or why none
    QPushButton* internetCopy = nullptr;
    QLabel* internetBrowserLabel = nullptr;  // the same table for a browser
    QPushButton* internetBrowserCopy = nullptr;
    QCheckBox* webCheck = nullptr;  // let browsers sit at the table
    QLabel* qrLabel = nullptr;      // the browser link for a phone's camera
    QLabel* qrCaption = nullptr;
    QLabel* problemLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

  private:
    void showRole();
    void showInternet();
    void confirm();
    void joinFound(const QString& address);
    void showQrCode();

    const PortForward* forward_ = nullptr;
    bool servesBrowsers_ = false;
    QString qrLink_;
    // Every address of the table last chosen from the list, tried in turn by the join.
    QString foundAddresses_;
};

// Whether a game hosted for others asks the home router to forward its port; the
// player's choice in the dialog, on until he turns it off.
bool routerForwardingWanted();

// Whether a game hosted for others lets friends sit at it from a browser; the
// player's choice in the dialog, on until he turns it off.
bool browserSeatWanted();

// The addresses of this machine that others on the network can join, one a line.
QString joinableAddresses();
