/*
 * Moves the player's chat and sound choices between the settings file and the window. loadinifile
 * applies the file to the chat, the text-size menu, the phrase buttons and the switches.
 * saveinifile writes the size, colours and switches back, while writePhrases and writeTurnResults
 * each write their one part when the player changes it. Each call opens the settings file anew.
 */
#include "client/settings.h"

#include <QAction>
#include <QMenu>

#include "chat/chatdisplay.h"
#include "chat/chatinput.h"
#include "chat/chatreceived.h"
#include "chat/colortext.h"
#include "chat/phrasebuttons.h"
#include "client/tchat.h"
#include "platform/inifile.h"
#include "platform/messagebox.h"

namespace {

// Beyond these a chat could not be read; such a size counts as no size.
constexpr int kSmallestTextSize = 1;
constexpr int kLargestTextSize = 72;

QColor colourFrom(const QString& text) {
    const auto value = colortext::textToColor(text.toStdString());
    // Text that names no colour gives white.
    return toQColor(value.value_or(colortext::kWhite));
}

QString textOf(const QColor& colour) {
    return QString::fromStdString(colortext::colorToText(fromQColor(colour)));
}

}  // namespace

Settings::Settings(Tchat& window) : w_(window) {
    // Only the player's own choice is written, not the one the file gives at login.
    QObject::connect(w_.ShowTurnResults1, &QAction::triggered, w_.ShowTurnResults1,
                     [this] { platform::showFailure([this] { writeTurnResults(); }); });
}

void Settings::loadinifile() {
    const platform::IniFile ini = platform::settingsFile();
    int size = ini.readInteger(kSection, "Textsize", kDefaultTextSize);
    // A stored size of 0 or 100, say, falls back to the default instead of making the chat
    // unreadable.
    if (size < kSmallestTextSize || size > kLargestTextSize) size = kDefaultTextSize;
    w_.mainchat->setFontSize(size);
    for (QAction* entry : w_.TextSize1->actions())
        entry->setChecked(entry->text() == QString::number(size));

    ChatInput& input = w_.chatInput();
    input.setTextColour(colourFrom(ini.readString(kSection, "Textcolor", "cllime")));
    input.setActionColour(colourFrom(ini.readString(kSection, "Actioncolor", "cllime")));

    QString last;
    for (int n = 1; n <= PhraseButtons::kButtons; ++n) {
        last = ini.readString(kSection, QString("Phrase%1").arg(n), QString());
        if (!last.isEmpty()) w_.phraseButtons().setPhrase(n, last);
    }
    // The switches fall back on the value read just before them, as they always have.
    const QString sounds = ini.readString(kSection, "Playsounds", last);
    w_.PlaySounds1->setChecked(sounds != "false");
    const QString voices = ini.readString(kSection, "Playvoiceovers", sounds);
    w_.PlayVoiceSounds1->setChecked(voices != "false");
    w_.ShowTurnResults1->setChecked(ini.readString(kSection, "Showturnresults", "true") != "false");
}

void Settings::writeTurnResults() {
    platform::settingsFile().writeString(kSection, "Showturnresults",
                                         w_.ShowTurnResults1->isChecked() ? "true" : "false");
}

void Settings::saveinifile() {
    const platform::IniFile ini = platform::settingsFile();
    ini.writeString(kSection, "Textsize", QString::number(w_.mainchat->fontSize()));
    const ChatInput& input = w_.chatInput();
    for (const auto& [key, colour] :
         {std::pair{"Textcolor", input.textColour()}, {"Actioncolor", input.actionColour()}}) {
        // Each colour is tried on its own; the size and switch writes have no such catch, so a
        // failure there leaves this function by its exception.
        try {
            ini.writeString(kSection, key, textOf(colour));
        } catch (const platform::EIniWrite&) {
            // a colour that cannot be stored is no reason to stop
        }
    }
    auto flag = [](const QAction* item) { return item->isChecked() ? "true" : "false"; };
    ini.writeString(kSection, "Playsounds", flag(w_.PlaySounds1));
    ini.writeString(kSection, "Playvoiceovers", flag(w_.PlayVoiceSounds1));
}

void Settings::writePhrases(const QStringList& phrases) {
    for (int n = 1; n <= PhraseButtons::kButtons; ++n)
        w_.phraseButtons().setPhrase(n, phrases.value(n - 1));
    const platform::IniFile ini = platform::settingsFile();
    for (int n = 1; n <= PhraseButtons::kButtons; ++n)
        ini.writeString(kSection, QString("Phrase%1").arg(n), phrases.value(n - 1));
}
