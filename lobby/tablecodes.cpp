/*
 * Draws table codes and secrets from the system's random source, and normalizes typed codes by the
 * invitation links' rules.
 */
#include "lobby/tablecodes.h"

#include <QRandomGenerator>

namespace tablecodes {

QString newCode() {
    constexpr int kLetters = int(kAlphabet.size());
    QString code;
    for (int i = 0; i < kLength; ++i)
        code += QChar(kAlphabet[QRandomGenerator::system()->bounded(kLetters)]);
    return code;
}

QString newSecret() {
    QString secret;
    // Each 32-bit number is padded to 8 lower-case hex digits, so four give exactly the 32 that
    // isSecret expects.
    for (int i = 0; i < 4; ++i)
        secret += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                           QLatin1Char('0'));
    return secret;
}

QString normalized(const QString& typed) {
    return QString::fromStdString(
        InvitationLink::normalizedCode(typed.trimmed().toUpper().toStdString()));
}

}  // namespace tablecodes
