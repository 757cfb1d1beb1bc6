/*
 * Shows the chat as a read-only black pane of coloured lines, each bold up to its first colon, and
 * makes the addresses in it clickable. A new line has its control characters blanked, may be
 * copied to standard error, and is appended at the end of the document. The view then follows it,
 * or stays where the reader was when scrollChatOff_ is set. Links are never stored: each mouse
 * move or press maps the point to a character, and urlfinder finds the word and any address around
 * it. A press on an address selects it and opens it through platform::openUrl.
 */
#include "chat/chatdisplay.h"

#include <cstdio>

#include <QDateTime>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "chat/urlfinder.h"
#include "platform/shell.h"

// A link under the pointer, given as offsets into the document's plain text together with the
// address urlfinder produced for it.
struct ChatDisplay::Found {
    int start;
    int length;
    QString address;
};

ChatDisplay::ChatDisplay(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    // Tracking makes mouseMoveEvent arrive with no button held, so the pointer can turn into a
    // hand over a link.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ArrowCursor);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColor(0x00, 0xFF, 0x00));
    setPalette(pal);
    setFontSize(8);
}

void ChatDisplay::setFontSize(int points) {
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    // The document's default font is set as well, because inserted lines carry only a colour and a
    // weight and take their size from it.
    document()->setDefaultFont(f);
}

void ChatDisplay::addlinetochat(const QString& line, const QColor& colour) {
    QString text = line;
    // Tabs, newlines and other control characters become spaces, so one message can never start a
    // second line.
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127) c = u' ';
    // QUIVELO_CHAT_LOG=1 copies every line to standard error with the time it was
    // shown (milliseconds since the epoch), for support and for measurements.
    static const bool logLines = qEnvironmentVariableIsSet("QUIVELO_CHAT_LOG");
    // Read on the first line shown only; setting the variable later in the run changes nothing.
    if (logLines)
        std::fprintf(stderr, "chat %lld %s\n", QDateTime::currentMSecsSinceEpoch(),
                     qPrintable(text));
    // The insert and the restored scroll position are painted together, not one after the other.
    setUpdatesEnabled(false);
    QScrollBar* bar = verticalScrollBar();
    // Saved before the insert, so a reader scrolled up keeps his view and caret when
    // scrollChatOff_ is set.
    const int firstVisible = bar->value();
    const int caret = textCursor().position();

    // The head ends at the first colon; a line whose first colon is a link's
    // ("... join at quivelo://...") has none.
    qsizetype colon = text.indexOf(':');
    if (text.mid(colon + 1, 2) == "//") colon = -1;
    const QString head = colon < 0 ? QString() : text.left(colon + 1);
    const QString rest = colon < 0 ? text : text.mid(colon + 1);

    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontWeight(QFont::Bold);
    c.insertText(head, format);
    format.setFontWeight(QFont::Normal);
    c.insertText(rest, format);
    // Ends the line, so the next one starts its own block.
    c.insertBlock();

    if (scrollChatOff_) {
        QTextCursor back(document());
        // Clamped to characterCount() - 1, the last position a cursor may take.
        back.setPosition(qMin(caret, document()->characterCount() - 1));
        setTextCursor(back);
        bar->setValue(firstVisible);
    } else {
        setTextCursor(c);
    }
    setUpdatesEnabled(true);
    // Scrolled once the new line is laid out, so the view really reaches it.
    if (!scrollChatOff_) bar->setValue(bar->maximum());
    viewport()->update();
}

std::optional<ChatDisplay::Found> ChatDisplay::urlAt(const QPoint& point) const {
    const QString text = document()->toPlainText();
    // The character under the point: the cursor lands between characters, on the
    // side of the nearer edge.
    int index = cursorForPosition(point).position();
    // The cursor at index lies to the right of the point, so the point is over the character
    // before it.
    if (index > 0 && cursorRect(textCursorAt(index)).left() > point.x()) --index;
    if (index >= text.size()) return std::nullopt;  // past the end of the text
    const std::u16string_view all(reinterpret_cast<const char16_t*>(text.utf16()),
                                  std::size_t(text.size()));
    const auto [first, last] = urlfinder::wordAround(all, std::size_t(index));
    // An empty range means there is no word under the point.
    if (first == last) return std::nullopt;
    const auto url = urlfinder::UrlInRange(all, first, last);
    if (!url) return std::nullopt;
    return Found{int(url->start), int(url->length),
                 QString::fromUtf16(url->address.data(), qsizetype(url->address.size()))};
}

// Used only to ask where a position is drawn.
QTextCursor ChatDisplay::textCursorAt(int position) const {
    QTextCursor c(document());
    c.setPosition(position);
    return c;
}

bool ChatDisplay::IsUrlAtPoint(const QPoint& point) const {
    return urlAt(point).has_value();
}

// Selects the link so the click shows what was opened. It returns true whenever a link was found,
// whether or not the desktop opens it.
bool ChatDisplay::OpenUrlAtPoint(const QPoint& point) {
    const std::optional<Found> url = urlAt(point);
    if (!url) return false;
    QTextCursor c(document());
    c.setPosition(url->start);
    c.setPosition(url->start + url->length, QTextCursor::KeepAnchor);
    setTextCursor(c);
    platform::openUrl(url->address);  // a desktop that cannot open it says nothing
    return true;
}

// Copies plain text only, so the colours and bold type stay behind.
QMimeData* ChatDisplay::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    return data;
}

// The base handler still runs, so dragging a selection keeps working.
void ChatDisplay::mouseMoveEvent(QMouseEvent* event) {
    viewport()->setCursor(IsUrlAtPoint(event->position().toPoint()) ? Qt::PointingHandCursor
                                                                    : Qt::ArrowCursor);
    QTextEdit::mouseMoveEvent(event);
}

void ChatDisplay::mousePressEvent(QMouseEvent* event) {
    // A left press on a link is used up here and starts no selection; every other press reaches
    // QTextEdit.
    if (event->button() == Qt::LeftButton && OpenUrlAtPoint(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}
