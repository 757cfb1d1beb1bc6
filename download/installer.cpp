/*
 * Supplies the installer's address and expected digest from the environment or the build, hashes a
 * downloaded file with SHA-256 to compare against that digest, and starts it.
 */
#include "download/installer.h"

#include <QCryptographicHash>
#include <QFile>

#include "platform/shell.h"

namespace installer {

QString url() {
    const QString fromEnvironment = qEnvironmentVariable("QUIVELO_INSTALLER_URL");
    return fromEnvironment.isEmpty() ? QStringLiteral(QUIVELO_INSTALLER_URL) : fromEnvironment;
}

QString expectedDigest() {
    return QStringLiteral(QUIVELO_INSTALLER_SHA256);
}

QString fileName(const QString& address) {
    // lastIndexOf gives -1 when there is no slash, so the whole address is the name; an address
    // ending in "/" gives an empty name.
    return address.mid(address.lastIndexOf('/') + 1);
}

Check check(const QString& path, const QString& expected) {
    if (expected.trimmed().isEmpty()) return Check::Unchecked;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return Check::Damaged;
    const bool same = QString::fromLatin1(hash.result().toHex())
                          .compare(expected.trimmed(), Qt::CaseInsensitive) == 0;
    return same ? Check::Matches : Check::Damaged;
}

bool start(const QString& path) {
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return platform::startProgram(path, {"/SP-", "/silent", "/noicons"});
}

}  // namespace installer
