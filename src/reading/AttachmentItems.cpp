#include "reading/AttachmentItems.h"

#include "base/SafePath.h"
#include "base/SafeWrite.h"
#include "reading/AttachmentRules.h"
#include "reading/MimeMessage.h"
#include "reading/ReadingTexts.h"

#include <QFile>
#include <QFileInfo>

using namespace ReadingTexts;

namespace {

using WriteResult = AttachmentItems::WriteResult;

WriteResult result(WriteResult::Status status, const QString& message = QString())
{
    return {status, message};
}

// An empty error leaves the message empty, so the caller says nothing more; otherwise the error is
// wrapped in kWriteFailed.
WriteResult fromWrite(bool written, const QString& error)
{
    if (written)
        return result(WriteResult::Status::Written);
    return result(WriteResult::Status::Failed, error.isEmpty() ? QString() : kWriteFailed.arg(error));
}

WriteResult writePart(const MimeMessage& message, const MimePart& part, const QString& path)
{
    QString error;
    const bool written = message.saveAttachment(part, path, &error);
    return fromWrite(written, error);
}

} // namespace

void AttachmentItems::showMail(std::shared_ptr<const MimeMessage> message)
{
    m_mail = std::move(message);
    m_outlook = nullptr;
}

void AttachmentItems::showOutlook(OutlookWriter writer)
{
    m_mail.reset();
    m_outlook = std::move(writer);
}

void AttachmentItems::clear()
{
    m_mail.reset();
    m_outlook = nullptr;
    m_decrypted.reset();
}

// Where a list II item's bytes are, decided once: an attachment of the
// decrypted message, or else the file a TNEF extraction unpacked.
AttachmentItems::List2Item AttachmentItems::list2Item(const QString& caption) const
{
    List2Item item;
    item.part = m_decrypted ? AttachmentRules::findAttachment(*m_decrypted, caption) : nullptr;
    if (!item.part && !m_unpackedFolder.isEmpty())
        item.unpacked = safeChildPath(m_unpackedFolder, caption);
    return item;
}

WriteResult AttachmentItems::write(List list, const QString& caption, const QString& path) const
{
    if (list == List::I) {
        // The Outlook writer reports its own failure, so false becomes NotFound with no message.
        if (m_outlook)
            return m_outlook(caption, path) ? result(WriteResult::Status::Written)
                                            : result(WriteResult::Status::NotFound);
        const MimePart* part = m_mail ? AttachmentRules::findAttachment(*m_mail, caption) : nullptr;
        return part ? writePart(*m_mail, *part, path) : result(WriteResult::Status::NotFound);
    }
    const List2Item item = list2Item(caption);
    if (item.part)
        return writePart(*m_decrypted, *item.part, path);
    // The source is opened before the existence check, so a missing item is reported ahead of a
    // refusal.
    QFile source(item.unpacked);
    if (item.unpacked.isEmpty() || !source.open(QIODevice::ReadOnly))
        return result(WriteResult::Status::NotFound, kSaveDataMissing);
    // An unpacked file never replaces one that is there; that is said.
    if (QFileInfo::exists(path))
        return result(WriteResult::Status::Refused, kNotReplaced.arg(path));
    QString error;
    const bool written = writeFileReplacing(path, source.readAll(), &error);
    return fromWrite(written, error);
}

QString AttachmentItems::fileInPlace(List list, const QString& caption) const
{
    return list == List::II ? list2Item(caption).unpacked : QString();
}
