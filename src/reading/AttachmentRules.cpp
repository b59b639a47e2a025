/*
 * Decides from an attachment caption's extension or text which commands apply, and maps a caption
 * back to a MIME part. looksEncrypted matches substrings of the extension, so ".ascx" or ".pgp2"
 * count. hasEncryptedExtension needs one of three exact extensions. selectInList1 uses the first;
 * the double-click choice, list2Opens and refusedForOpening use the second.
 */
#include "reading/AttachmentRules.h"

#include "reading/MimeMessage.h"

#include <QFileInfo>

namespace AttachmentRules {
namespace {

QString extensionOf(const QString& caption)
{
    const QString suffix = QFileInfo(caption).suffix();
    // QFileInfo::suffix takes the text after the last dot: "a.tar.gz" gives ".gz", and "notes"
    // gives an empty string.
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

} // namespace

QString SafeAttachName(const QString& name)
{
    QString safe = name;
    return safe.replace(u'/', u'_');
}

bool looksEncrypted(const QString& caption)
{
    const QString ext = extensionOf(caption);
    return ext.contains(QLatin1String("asc"), Qt::CaseInsensitive)
        || caption.contains(QLatin1String("encrypted"), Qt::CaseInsensitive)
        || ext.contains(QLatin1String("gpg"), Qt::CaseInsensitive)
        || ext.contains(QLatin1String("pgp"), Qt::CaseInsensitive);
}

List1Selection selectInList1(const QString& caption)
{
    List1Selection s;
    if (looksEncrypted(caption)) {
        s.decrypt = true;
        return s;
    }
    // Only items not taken as encrypted reach here. openWith is off when the extension contains
    // "dat", e.g. ".dat" or ".data".
    s.openWith = !extensionOf(caption).contains(QLatin1String("dat"), Qt::CaseInsensitive);
    return s;
}

bool hasEncryptedExtension(const QString& caption)
{
    const QString ext = extensionOf(caption).toUpper();
    return ext == QLatin1String(".ASC") || ext == QLatin1String(".GPG") || ext == QLatin1String(".PGP");
}

QString encryptedItemToOpen(const QString& topContentType, const QStringList& list1Captions)
{
    if (!topContentType.contains(QLatin1String("multipart/encrypted"), Qt::CaseInsensitive))
        return {};
    for (const QString& caption : list1Captions) {
        if (hasEncryptedExtension(caption))
            return caption;
    }
    return {};
}

bool list2Opens(const QString& caption)
{
    return !hasEncryptedExtension(caption) && extensionOf(caption).toUpper() != QLatin1String(".DAT");
}

bool refusedForOpening(const QString& caption)
{
    return caption.compare(QLatin1String("PGP_MIME version identification.dat"), Qt::CaseInsensitive) == 0
        || hasEncryptedExtension(caption);
}

const MimePart* findAttachment(const MimeMessage& message, const QString& caption)
{
    for (const MimePart& part : message.parts()) {
        if (!part.isAttachment)
            continue;
        // Either name matches: the file name as given, or the description with ".dat" appended and
        // "/" replaced, e.g. description "a/b" gives "a_b.dat".
        if (part.fileName == caption || SafeAttachName(part.description + QStringLiteral(".dat")) == caption)
            return &part;
    }
    // A part listed without any name carries the caption "ver.dat".
    if (caption == QLatin1String("ver.dat")) {
        // Runs only after the first pass failed, so a part named "ver.dat" wins over the first
        // nameless part.
        for (const MimePart& part : message.parts()) {
            if (part.isAttachment && part.fileName.isEmpty())
                return &part;
        }
    }
    return nullptr;
}

} // namespace AttachmentRules
