/*
 * Builds and reads lobby messages. build() writes the command, "+", and the encoded fields joined
 * by "+", then the framer's end byte. read() first checks the command with command(), then cuts
 * the rest into exactly def.fields pieces.
 */
#include "net/lobbymessages.h"

#include "net/framer.h"
#include "net/wiretext.h"

namespace lobbymsg {

QByteArray build(const Def& def, const QStringList& fields) {
    QByteArray out(def.command);
    out += '+';
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '+';
        // Only the last field may hold "+": the others are numbers, codes and words.
        out += wiretext::encode(i + 1 < fields.size() ? QString(fields[i]).remove('+') : fields[i]);
    }
    out += MessageFramer::kEnd;
    return out;
}

QByteArray command(const QByteArray& message) {
    const qsizetype plus = message.indexOf('+');
    return plus < 0 ? QByteArray() : message.left(plus);
}

std::optional<QStringList> read(const Def& def, const QByteArray& message) {
    if (command(message) != def.command) return std::nullopt;
    // Skips the command and the "+" after it.
    QByteArray rest = message.mid(qsizetype(qstrlen(def.command)) + 1);
    QStringList fields;
    for (int i = 0; i < def.fields; ++i) {
        // Every field but the last ends at the next "+", and the last takes the whole rest. With
        // three fields and rest "a+b+c+d", the fields read "a", "b" and "c+d".
        const qsizetype plus = i + 1 < def.fields ? rest.indexOf('+') : rest.size();
        if (plus < 0) return std::nullopt;
        fields << wiretext::decode(rest.left(plus));
        rest = rest.mid(plus + 1);
    }
    return fields;
}

}  // namespace lobbymsg
