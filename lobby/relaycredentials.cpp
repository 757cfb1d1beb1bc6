/*
 * Makes TURN relay credentials from the shared secret, and reads that secret from a file, refusing
 * files that are unreadable, too long or blank.
 */
#include "lobby/relaycredentials.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

namespace relaycredentials {

Credentials make(const QByteArray& secret, const QString& name, qint64 nowSecs,
                 qint64 lifetimeSecs) {
    Credentials c;
    c.expiry = nowSecs + lifetimeSecs;
    // With nowSecs 1000 and the default lifetime of 3600, the user is "4600:CODE". The HMAC covers
    // this whole string, so the relay checks both the name and the expiry.
    c.user = QString::number(c.expiry) + ':' + name;
    c.password = QString::fromLatin1(
        QMessageAuthenticationCode::hash(c.user.toUtf8(), secret, QCryptographicHash::Sha1)
            .toBase64());
    return c;
}

std::optional<QByteArray> readSecret(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the relay's secret from %1: %2")
                     .arg(path, file.errorString());
        return std::nullopt;
    }
    // Reading one byte past the limit tells a file of exactly kMaxSecretFile bytes from a longer
    // one without reading all of it.
    const QByteArray bytes = file.read(kMaxSecretFile + 1);
    if (bytes.size() > kMaxSecretFile) {
        *error = QStringLiteral("%1 is too long for the relay's secret").arg(path);
        return std::nullopt;
    }
    // Trimming drops the final newline and surrounding blanks, which would otherwise become part
    // of the HMAC key.
    const QByteArray secret = bytes.trimmed();
    if (secret.isEmpty()) {
        *error = QStringLiteral("%1 holds no relay secret").arg(path);
        return std::nullopt;
    }
    return secret;
}

}  // namespace relaycredentials
