/*
 * Builds the main game window: a fixed layout of panels, labels, pictures, score cards, dart
 * slots, chat and phrase buttons, then the menus, the two sockets and the helper objects that each
 * take the window. The order in the constructor matters. Controls and menus exist before the
 * helpers that look them up, the queue exists before the dispatch table and phrase buttons that
 * use it, and FormCreate resets the board last. The first show the program asks for runs the
 * command-line startup. Resizing the client area stretches the board and the chat, and a close
 * from the window manager asks first when others sit at a hosted table.
 */
#include "client/tchat.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>

#include "chat/chatdisplay.h"
#include "chat/chatinput.h"
#include "chat/phrasebuttons.h"
#include "client/chatoptions.h"
#include "client/connectionwatch.h"
#include "client/diceboard.h"
#include "client/dispatchtable.h"
#include "client/handover.h"
#include "client/layout.h"
#include "client/lobbyplacedialog.h"
#include "client/messagequeue.h"
#include "client/scorecard.h"
#include "client/scorecards.h"
#include "client/seating.h"
#include "client/settings.h"
#include "client/sounds.h"
#include "client/startup.h"
#include "client/tspylist.h"
#include "client/turnmarks.h"
#include "client/watching.h"
#include "client/windows.h"
#include "download/tdownload.h"
#include "host/random.h"
#include "net/tsock.h"
#include "platform/singleinstance.h"
#include "tally/ttallylist.h"
#include "ui/elidedlabel.h"
#include "ui/picturebox.h"
#include "ui/pictures.h"
#include "ui/tabout.h"
#include "ui/thelp.h"
#include "ui/tiledpanel.h"

namespace {

// The green shared by the palette's text colours, the winner panel's border and the phrase
// buttons' text.
const QColor kLime(0, 255, 0);
const char* const kFontFamily = "DejaVu Sans";

// Starts from the widget's current font, so only the size and weight change and the window's font
// family is kept.
void setPointSize(QWidget* w, int points, bool bold = false) {
    QFont f = w->font();
    f.setPointSize(points);
    f.setBold(bold);
    w->setFont(f);
}

}  // namespace

Tchat::Tchat(Windows& windows, QStringList arguments, QWidget* parent)
    : QMainWindow(parent), windows_(windows), arguments_(std::move(arguments)) {
    windows_.chat = this;
    setObjectName("chat");
    setWindowTitle("Quivelo");
    // The layout is drawn for 8 points of the face the artwork uses.
    setFont(QFont(kFontFamily, 8));
    // Controls come before menus because buildMenus hooks context menus onto mainchat and mychat,
    // which this step looks up.
    buildControls();
    buildMenus();

    // Both sockets are children of the window, so Qt deletes them with it. sock carries the game
    // and its host and port are replaced when a game is hosted or joined. Sock11 points at port
    // 9001 on this machine, and Startup opens it.
    sock = new TSock(this);
    sock->setObjectName("sock");
    sock->setPortName("7775");
    Sock11 = new TSock(this);
    Sock11->setObjectName("Sock11");
    Sock11->setHostName("127.0.0.1");
    Sock11->setPortName("9001");

    imageLists_ = ImageLists::load();
    // Each helper takes the window, so these run after the controls and menus exist; Sounds, for
    // one, connects to the sound items as it is built.
    sounds_ = std::make_unique<Sounds>(*this);
    scorecards_ = std::make_unique<ScoreCards>(*this);
    turnMarks_ = std::make_unique<TurnMarks>(*this);
    diceboard_ = std::make_unique<DiceBoard>(*this);
    seating_ = std::make_unique<Seating>(*this);
    startup_ = std::make_unique<Startup>(*this);
    queue_ = std::make_unique<ClientQueue>(*this);
    connection_ = std::make_unique<ConnectionWatch>(*this);
    // Runs after queue_ exists, since the table is registered on that queue.
    registerDispatchTable(*this, *queue_);
    // The chat pieces see login, seat and sending only through these callbacks. Each call reads
    // state_ and sock at that moment, so the chat pieces always get the current values.
    chatLink_ = ChatLink{[this] { return state_.loggedin; }, [this] { return state_.myseat; },
                         [this](const QByteArray& message) { sock->Send(message); }};
    chatInput_ = std::make_unique<ChatInput>(*mychat, chatLink_);
    // Filled in button order: b_phrase1 goes to index 0.
    std::array<QPushButton*, PhraseButtons::kButtons> phraseButtons{};
    for (int n = 1; n <= PhraseButtons::kButtons; ++n)
        phraseButtons[size_t(n - 1)] = control<QPushButton>("b_phrase", n);
    phraseButtons_ = std::make_unique<PhraseButtons>(phraseButtons, chatLink_, *chatInput_,
                                                     queue_->receivedlist());
    settings_ = std::make_unique<Settings>(*this);
    chatOptions_ = std::make_unique<ChatOptions>(*this);
    watching_ = std::make_unique<Watching>(*this);

    // The menu bar's height is added so the client area gets the full layout size. For example, a
    // 20-pixel menu bar makes the window kClientHeight + 20 tall.
    resize(layout::kClientWidth, layout::kClientHeight + menuBar()->sizeHint().height());
    // Last, so the reset it does finds every control and helper in place.
    FormCreate();
}

Tchat::~Tchat() {
    // The connection closes with the window; nothing is left to hear about it.
    sock->OnInfo = nullptr;
    sock->OnRead = nullptr;
}

void Tchat::buildControls() {
    // Every control sits on this tiled panel, and child widgets that set no colours of their own
    // inherit its black-and-green palette.
    client_ = new ui::TiledPanel(this);
    client_->setObjectName("client");
    QPalette pal = client_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, kLime);
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, kLime);
    pal.setColor(QPalette::Button, Qt::black);
    pal.setColor(QPalette::ButtonText, kLime);
    client_->setPalette(pal);
    static_cast<ui::TiledPanel*>(client_)->setTile(ui::picture("background.jpg"));
    setCentralWidget(client_);
    // Watched so that a resize of the client area itself, not of the whole window, lays out the
    // board again; see eventFilter.
    client_->installEventFilter(this);

    // The prefix of each name picks the widget type, and an empty parent name puts the control on
    // the client area. A parent is looked up by name, so it has to be created earlier in the list
    // than its children.
    for (const layout::Place& place : layout::places()) {
        const QString name = QLatin1String(place.name);
        QWidget* parent = *place.parent ? control<QWidget>(QLatin1String(place.parent)) : client_;
        QWidget* w = nullptr;
        if (name.startsWith("panel_")) {
            w = new ui::TiledPanel(parent);
        } else if (name.startsWith("label_")) {
            // Names, scores and winner texts come from the network: never rich text.
            // A long name ends in "…" rather than running under the score.
            auto* label = name.startsWith("label_playername") ? new ui::ElidedLabel(parent)
                                                              : new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            w = label;
        } else if (name.startsWith("image_") || name.startsWith("button_")) {
            w = new ui::PictureBox(parent);
        } else if (name.startsWith("stringgrid_player")) {
            // The last character of the name is the seat: stringgrid_player3 makes seat 3's card.
            w = new ScoreCard(name.back().digitValue(), parent);
        } else if (name.startsWith("dart")) {
            auto* slot = new QFrame(parent);
            slot->setStyleSheet(
                "QFrame { border: 1px solid rgb(128,128,128); background: transparent; }");
            w = slot;
        } else if (name == "mainchat") {
            w = new ChatDisplay(parent);
        } else if (name == "mychat") {
            w = new QLineEdit(parent);
        } else if (name.startsWith("b_phrase")) {
            w = new QPushButton(parent);
        }
        // A name with no known prefix leaves w null, and the assert stops there in debug builds.
        Q_ASSERT(w);
        w->setObjectName(name);
        w->setGeometry(place.rect);
    }

    // These lookups work only after the loop above has created and named the controls.
    mainchat = control<ChatDisplay>("mainchat");
    mychat = control<QLineEdit>("mychat");
    mychat->setFrame(false);
    setPointSize(mychat, 10);

    control<QLabel>("label_round")->setText("Throws: 0");
    control<QLabel>("label_turn")->setText("Waiting..");
    // Each of the four seats starts as "<Waiting>" with a score of 0, and its eyes picture is
    // hidden.
    for (int n = 1; n <= 4; ++n) {
        auto* name = control<QLabel>("label_playername", n);
        name->setText("<Waiting>");
        setPointSize(name, 10);
        auto* score = control<QLabel>("label_score", n);
        score->setText("0");
        setPointSize(score, ScoreCards::kScorePoints);
        auto* eyes = control<ui::PictureBox>("image_eyes", n);
        eyes->setPicture(ui::picture("eyes.jpg"));
        eyes->hide();
    }
    for (int d = 1; d <= 3; ++d) {
        auto* caption = control<QLabel>("label_dartcaption", d);
        caption->setText(QString("Dart %1").arg(d));
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        control<ui::PictureBox>("image_dartcolumn", d)->setPicture(ui::picture("dartcolumn.jpg"));
        auto* value = control<QLabel>("label_dart", d);
        value->setText("0");
        setPointSize(value, 11);
        auto* thrown = control<ui::PictureBox>("image_throwndart", d);
        thrown->setPicture(ui::picture("throwndart.png"));
        thrown->hide();
    }
    // The slots and the dice lie over the column backings, in that order.
    for (int d = 1; d <= 3; ++d)
        for (int k = 1; k <= 4; ++k)
            control<QWidget>(QString("dart%1dice%2").arg(d).arg(k))->raise();
    // Raised after the slots so the twelve dice lie on top of them; all of them start hidden.
    for (int i = 1; i <= 12; ++i) {
        auto* die = control<ui::PictureBox>("image_dice", i);
        die->raise();
        die->hide();
    }
    control<ui::PictureBox>("image_logo")->setPicture(ui::picture("decoration.jpg"));
    control<ui::PictureBox>("image_dartboard")->setPicture(ui::picture("dartboard.jpg"));
    // Raised again so the thrown darts stay above every widget raised before them.
    for (int d = 1; d <= 3; ++d)
        control<QWidget>("image_throwndart", d)->raise();

    auto* throwButton = control<ui::PictureBox>("button_throwdarts");
    throwButton->setPicture(ui::picture("throwbutton.jpg"));
    throwButton->setCursor(Qt::PointingHandCursor);
    auto* autoButton = control<ui::PictureBox>("button_autoplace");
    autoButton->setPicture(ui::picture("autoplace.jpg"));
    autoButton->setCursor(Qt::PointingHandCursor);

    auto* winner = control<ui::TiledPanel>("panel_winner");
    winner->setBorder(kLime);
    // Each winner text exists twice. Both pairs are 14-point bold, the first pair is grey, and the
    // second pair is raised above it.
    for (const char* n : {"label_wintitle1", "label_winner1"}) {
        auto* l = control<QLabel>(n);
        l->setStyleSheet("color: rgb(128,128,128);");
        setPointSize(l, 14, true);
    }
    for (const char* n : {"label_wintitle2", "label_winner2"}) {
        auto* l = control<QLabel>(n);
        setPointSize(l, 14, true);
        l->raise();
    }
    control<QLabel>("label_wintitle1")->setText("The Winner!!");
    control<QLabel>("label_wintitle2")->setText("The Winner!!");
    // Raised over the board and hidden until it is shown.
    winner->raise();
    winner->hide();

    // Captions P1 to P10 are set here. NoFocus keeps a click on a button from taking the keyboard
    // away from the chat input.
    for (int n = 1; n <= 10; ++n) {
        auto* b = control<QPushButton>("b_phrase", n);
        b->setText(QString("P%1").arg(n));
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(
            "QPushButton { color: rgb(0,255,0); background: black; border: 1px solid rgb(0,128,0);"
            " font-size: 7pt; padding: 0; }"
            "QPushButton:hover { border-color: rgb(0,255,0); }"
            "QPushButton:pressed { background: rgb(0,64,0); }");
    }

    // The client area itself, so the menu bar never eats into the chat input line.
    client_->setMinimumSize(layout::kClientWidth, layout::kClientHeight);
}

void Tchat::buildMenus() {
    // Each action gets an object name, so it can be found by name just as the controls are.
    auto item = [](QMenu* menu, const char* name, const QString& caption, bool checkable = false) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(checkable);
        return a;
    };
    // Alt with the underlined first letter opens each menu.
    QMenu* file = menuBar()->addMenu("&File");
    StartGame1 = item(file, "StartGame1", "Start Game");
    StartTeamGame1 = item(file, "StartTeamGame1", "Start Team Game");
    file->addSeparator();
    HostAGame1 = item(file, "HostAGame1", "Host a Game…");
    JoinAGame1 = item(file, "JoinAGame1", "Join a Game…");
    file->addSeparator();
    Exit1 = item(file, "Exit1", "Exit");
    connect(Exit1, &QAction::triggered, this, [this] {
        if (startup_->mayEndTable()) close();
    });
    connect(StartGame1, &QAction::triggered, this, [this] { diceboard_->StartGame1Click(); });
    connect(StartTeamGame1, &QAction::triggered, this,
            [this] { diceboard_->StartTeamGame1Click(); });

    QMenu* options = menuBar()->addMenu("&Options");
    PlaySounds1 = item(options, "PlaySounds1", "Play Non-Voice Sounds", true);
    PlaySounds1->setChecked(true);
    PlayVoiceSounds1 = item(options, "PlayVoiceSounds1", "Play Voice Sounds", true);
    PlayVoiceSounds1->setChecked(true);
    options->addSeparator();
    TextColor1 = item(options, "TextColor1", "Text Color");
    ActionColor1 = item(options, "ActionColor1", "Action Color");
    TextSize1 = options->addMenu("Text Size");
    TextSize1->setObjectName("TextSize1");
    // The four size items are checkable, but none of them is checked here.
    for (const char* size : {"8", "10", "12", "14"})
        item(TextSize1, qPrintable(QString("TextSize%1").arg(size)), size, true);
    // One item shown in two menus, so the two check marks always agree.
    ScrollChatOff1 = item(options, "ScrollChatOff1", "Scroll Chat Off", true);
    ScrollChatOff1->setShortcut(QKeySequence("Ctrl+S"));
    connect(ScrollChatOff1, &QAction::toggled, this,
            [this](bool on) { mainchat->setScrollChatOff(on); });
    ShowTurnResults1 = item(options, "ShowTurnResults1", "Show Turn Results", true);
    ShowTurnResults1->setChecked(true);
    // A setting among the settings; Just Watch stays the menu's last item.
    InternetLobby1 = item(options, "InternetLobby1", "Internet Lobby…");
    connect(InternetLobby1, &QAction::triggered, this, [this] {
        // Deleted on close, so each trigger builds a fresh dialog and closed ones do not pile up.
        auto* dialog = new LobbyPlaceDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    options->addSeparator();
    JustWatch1 = item(options, "JustWatch1", "Just Watch", true);

    QMenu* view = menuBar()->addMenu("&View");
    TallyList1 = item(view, "TallyList1", "Tally List");
    SpyList1 = item(view, "SpyList1", "Spy List");
    PhraseButtonList1 = item(view, "PhraseButtonList1", "Phrase Button List");

    QMenu* help = menuBar()->addMenu("&Help");
    Contents1 = item(help, "Contents1", "Contents");
    help->addSeparator();
    About1 = item(help, "About1", "About");

    popup_kick = new QMenu(this);
    popup_kick->setObjectName("popup_kick");
    RemoveFromGame1 = item(popup_kick, "RemoveFromGame1", "Remove From Game");

    auto* chatMenu = new QMenu(this);
    chatMenu->setObjectName("popup_chat");
    item(chatMenu, "Copy1", "Copy")->setShortcut(QKeySequence("Ctrl+C"));
    chatMenu->addSeparator();
    chatMenu->addAction(ScrollChatOff1);
    mainchat->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mainchat, &QWidget::customContextMenuRequested, this,
            [this, chatMenu](const QPoint& at) { chatMenu->popup(mainchat->mapToGlobal(at)); });

    auto* inputMenu = new QMenu(this);
    inputMenu->setObjectName("popup_input");
    item(inputMenu, "Paste1", "Paste")->setShortcut(QKeySequence("Ctrl+V"));
    mychat->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mychat, &QWidget::customContextMenuRequested, this,
            [this, inputMenu](const QPoint& at) { inputMenu->popup(mychat->mapToGlobal(at)); });
}

// Hooks menu items and callbacks onto the other windows held in windows_. help, about, spylist,
// tallylist and download are all dereferenced without a check, so each must exist before this
// runs.
void Tchat::connectWindows() {
    Windows& w = windows_;
    connect(Contents1, &QAction::triggered, this, [&w] { w.help->show(); });
    connect(About1, &QAction::triggered, this, [&w] { w.about->show(); });
    w.help->onAbout = [&w] { w.about->show(); };
    connect(SpyList1, &QAction::triggered, this, [&w] { w.spylist->show(); });
    connect(TallyList1, &QAction::triggered, this, [&w] { w.tallylist->show(); });
    w.download->onCloseProgram = [this] { close(); };
    using Role = HostJoinDialog::Role;
    connect(HostAGame1, &QAction::triggered, this,
            [this] { handover::offer(*this, Role::Host, this); });
    connect(JoinAGame1, &QAction::triggered, this,
            [this] { handover::offer(*this, Role::Join, this); });
    // When the offer comes from the download window, that window is its parent instead of the chat
    // window.
    w.download->onPlayWithOthers = [this, &w] { handover::offer(*this, Role::Join, w.download); };
    w.tallylist->loadchecklist = [this] { loadchecklist(); };
    chatOptions_->connectPhraseEditor();
    watching_->connectSpyList();
}

void Tchat::layoutRegions() {
    // The dice board and the chat area grow with the window; the dartboard keeps
    // to the right edge and everything else stays where it is.
    const int dw = qMax(0, client_->width() - layout::kClientWidth);
    const int dh = qMax(0, client_->height() - layout::kClientHeight);
    auto grow = [this](const char* name, int w, int h) {
        // Always starts from the layout's rectangle, so repeated resizes never add up.
        QRect r = layout::place(name).rect;
        control<QWidget>(name)->setGeometry(r.adjusted(0, 0, w, h));
    };
    grow("panel_diceboard", dw, 0);
    grow("panel_dicepanel", dw, 0);
    control<QWidget>("panel_dartboard")
        ->move(layout::place("panel_dartboard").rect.topLeft() + QPoint(dw, 0));
    grow("panel_chat", dw, dh);
    grow("mainchat", dw, dh);
    // The input line keeps clear of the chat display's scroll bar.
    const QRect input = layout::place("mychat").rect;
    // 19 pixels are left free at the right for the scroll bar. The line moves down by dh and keeps
    // its height.
    mychat->setGeometry(input.left(), input.top() + dh,
                        control<QWidget>("panel_chat")->width() - 19, input.height());
}

bool Tchat::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the client area matter, and the event still goes on to the base filter, so
    // it is never swallowed.
    if (watched == client_ && event->type() == QEvent::Resize) layoutRegions();
    return QMainWindow::eventFilter(watched, event);
}

// Gives the tally list the names of the other seated players. Seats 1 to 4 are read, skipping this
// copy's own seat and any seat still showing "<Waiting>". For example, at seat 2 with seats 1 and
// 3 taken and seat 4 empty, the list gets the names at seats 1 and 3.
void Tchat::loadchecklist() {
    Ttallylist* tally = windows_.tallylist;
    if (!tally) return;
    QStringList names;
    for (int seat = 1; seat <= 4; ++seat) {
        const QString name = control<QLabel>("label_playername", seat)->text();
        if (seat != state_.myseat && name != "<Waiting>") names << name;
    }
    tally->loadCurrentPlayers(names);
}

void Tchat::addlinetochat(const QString& text, const QColor& colour) {
    mainchat->addlinetochat(text, colour);
}

// Resets the board to an empty table: not hosting, no turn, no host address, all four names
// "<Waiting>", and both action buttons hidden. The named mutex is kept in mutex_ for as long as
// the window lives.
void Tchat::FormCreate() {
    mutex_ = platform::createNamedMutex("quivelo");
    seating_->clearall();
    rng::randomize();
    state_.ishost = false;
    for (int n = 1; n <= 4; ++n)
        control<QLabel>("label_playername", n)->setText("<Waiting>");
    state_.hostaddress.clear();
    state_.turnseat = 0;
    control<QWidget>("button_throwdarts")->hide();
    control<QWidget>("button_autoplace")->hide();
}

void Tchat::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Startup runs once, on the first show the program asks for; a show that comes from the window
    // system is ignored.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    FormShow();
}

void Tchat::FormShow() {
    startup_->processparams();
}

void Tchat::closeEvent(QCloseEvent* event) {
    // The window manager's close button asks as File > Exit does.
    if (event->spontaneous() && !startup_->mayEndTable()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // closed is emitted only when the close has not been refused above.
    emit closed();
}
