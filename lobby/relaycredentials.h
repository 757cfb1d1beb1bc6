#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Credentials for the lobby's TURN relay as coturn checks them with use-auth-secret
// (the TURN REST scheme): the user is "EXPIRY:NAME", the password the base64 of
// HMAC-SHA1 over the user with the secret both share.
namespace relaycredentials {

inline constexpr qint64 kLifetimeSecs = 60 * 60;
// A secret file is a line of configuration, not a document.
inline constexpr qint64 kMaxSecretFile = 4096;

struct Credentials {
    QString user;
    QString password;
    qint64 expiry = 0;  // seconds since the epoch
};

// Credentials for `name` (a table's code) that expire `lifetimeSecs` after `nowSecs`.
Credentials make(const QByteArray& secret, const QString& name, qint64 nowSecs,
                 qint64 lifetimeSecs = kLifetimeSecs);

// The secret in the file at `path`, trimmed; nothing, with `error` in words, when the
// file cannot be read, is too long or holds only blanks.
std::optional<QByteArray> readSecret(const QString& path, QString* error);

}  // namespace relaycredentials
