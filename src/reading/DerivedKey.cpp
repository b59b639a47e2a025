#include "reading/DerivedKey.h"

#include <QCryptographicHash>

namespace DerivedKey {
namespace {

const QString kPrefix = QStringLiteral("<derived.");
const QString kDomain = QStringLiteral("@tallowin.invalid>");

} // namespace

QString forBytes(const QByteArray& bytes)
{
    // 128 bits of SHA-256: no two messages of an archive share them by chance.
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(16).toHex();
    return kPrefix + QString::fromLatin1(hash) + kDomain;
}

bool isDerived(const QString& messageId)
{
    return messageId.startsWith(kPrefix) && messageId.endsWith(kDomain);
}

} // namespace DerivedKey
