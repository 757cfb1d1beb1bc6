#include "lobby/tablecodes.h"

#include <QRandomGenerator>

namespace tablecodes {

QString newCode() {
    constexpr int kLetters = int(sizeof(kAlphabet)) - 1;
    QString code;
    for (int i = 0; i < kLength; ++i)
        code += QChar(kAlphabet[QRandomGenerator::system()->bounded(kLetters)]);
    return code;
}

QString newSecret() {
    QString secret;
    for (int i = 0; i < 4; ++i)
        secret += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                           QLatin1Char('0'));
    return secret;
}

QString normalized(const QString& typed) {
    const QString code = typed.trimmed().toUpper();
    if (code.size() != kLength) return {};
    const QLatin1StringView alphabet(kAlphabet);
    for (QChar c : code)
        if (!alphabet.contains(c)) return {};
    return code;
}

}  // namespace tablecodes
