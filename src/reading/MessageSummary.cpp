/*
 * Produces what a message display shows without a window, either as a record or as a walked
 * DisplayedMessage. summariseFile sends Outlook .msg files through the Outlook reader and copies
 * its display result. Any other file is parsed as MIME and walked into a RecordingSink, which
 * writes the text, the HTML and the attachment captions straight into the MessageSummary it refers
 * to. The display functions walk a DisplayedMessage only to learn whether a hook ended the
 * display. They return null with a ReadingTexts reason when the message cannot be shown.
 */
#include "reading/MessageSummary.h"

#include "reading/DisplayedMessage.h"
#include "reading/MessageFileKind.h"
#include "reading/MimeMessage.h"
#include "reading/ReadingTexts.h"
#include "reading/msg/MsgDisplay.h"
#include "reading/msg/MsgFileOutlook.h"
#include "reading/tnef/TnefExtraction.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

void RecordingSink::listAttachment(const MimePart&, const AttachmentListing& item)
{
    m_summary.attachments << item.caption;
}

bool RecordingSink::extractTnef(const MimePart& part)
{
    // The temporary folder is removed when this call returns, so only the unpacked file names
    // remain, as list II captions.
    QTemporaryDir folder(TnefExtraction::scratchFolderTemplate());
    QStringList names;
    // A false from unpack ends the walk at this part, so later parts are neither listed nor
    // recorded.
    if (!TnefExtraction::unpack(m_message.attachmentContent(part), folder.path(), &names, nullptr))
        return false; // a damaged stream ends the display, as in the window
    // Appending lets the files of several TNEF parts collect in list II in part order.
    m_summary.attachments2 << m_unpacked.add(names);
    return true;
}

bool RecordingSink::decryptInline(const QStringList& lines)
{
    // Without GnuPG the armoured text itself is what can be shown.
    m_summary.text = lines.join(u'\n');
    return true;
}

QJsonObject MessageSummary::toJson() const
{
    // The keys are the archive's field names. Outcome flags other than MDatType, and the error
    // text, are not written.
    QJsonObject o;
    o.insert(QStringLiteral("Message_ID"), fields.Message_ID);
    o.insert(QStringLiteral("Message_Date"), fields.Message_Date);
    o.insert(QStringLiteral("Account_Key"), fields.Account_Key);
    o.insert(QStringLiteral("Sender_Name"), fields.Sender_Name);
    o.insert(QStringLiteral("Sender_Address"), fields.Sender_Address);
    o.insert(QStringLiteral("Recieve_Name"), fields.Recieve_Name);
    o.insert(QStringLiteral("Recieve_Address"), fields.Recieve_Address);
    o.insert(QStringLiteral("Message_Subject"), fields.Message_Subject);
    o.insert(QStringLiteral("Message_dtype"), outcome.MDatType);
    o.insert(QStringLiteral("MailBody"), text);
    o.insert(QStringLiteral("Html"), html);
    o.insert(QStringLiteral("Attachments"), QJsonArray::fromStringList(attachments));
    o.insert(QStringLiteral("Attachments2"), QJsonArray::fromStringList(attachments2));
    return o;
}

MessageSummary summariseMessage(const QByteArray& bytes, const QStringList& accountRows)
{
    MessageSummary summary;
    const auto message = MimeMessage::parse(bytes);
    // An unparsable message gives parsed false with every other member at its default.
    if (!message)
        return summary;
    summary.parsed = true;
    summary.fields = deriveIndexFields(*message, accountRows);
    // The walk fills text, html and both attachment lists through the sink. The outcome assigned
    // afterwards goes into its own member and overwrites none of them.
    RecordingSink sink(summary, *message);
    summary.outcome = walkMessage(*message, sink);
    return summary;
}

namespace {

// The item of an Outlook message file, opened as the window opens it.
std::shared_ptr<const Outlook::MailItem> openOutlookItem(const QString& path, QString* error)
{
    MsgFileOutlook outlook;
    const std::shared_ptr<Outlook::Namespace> mapi = outlook.GetNameSpace(QStringLiteral("MAPI"));
    // A null namespace gives null without setting error, so the reason the caller reports can be
    // empty.
    return mapi ? mapi->OpenSharedItem(path, error) : nullptr;
}

} // namespace

std::unique_ptr<DisplayedMessage> displayOutlookBytesWithoutWindow(const QByteArray& bytes, const QString& name,
                                                                   const QStringList& accountRows, QString* error,
                                                                   const QDateTime& fallbackDate)
{
    QString reason;
    const auto item = MsgFileOutlook::itemFromBytes(bytes, &reason);
    if (!item) {
        if (error)
            *error = ReadingTexts::kNotOutlookMessage.arg(name, reason);
        return nullptr;
    }
    // Outlook items are not walked; deriveMsgDisplay gives the display directly.
    return DisplayedMessage::fromOutlook(bytes, name, deriveMsgDisplay(*item, accountRows), fallbackDate);
}

std::unique_ptr<DisplayedMessage> displayOutlookWithoutWindow(const QString& path, const QString& storedName,
                                                              const QStringList& accountRows, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = ReadingTexts::kFileUnreadable.arg(path, file.errorString());
        return nullptr;
    }
    // An empty storedName stores the message under the file's own name, and the file's
    // modification time becomes the fallback date.
    return displayOutlookBytesWithoutWindow(file.readAll(),
                                            storedName.isEmpty() ? QFileInfo(path).fileName() : storedName, accountRows,
                                            error, QFileInfo(file).lastModified());
}

MessageSummary summariseFile(const QString& path, const QStringList& accountRows)
{
    if (messageFileKind(path) == MessageFileKind::Msg) {
        MessageSummary summary;
        QString reason;
        const auto item = openOutlookItem(path, &reason);
        if (!item) {
            summary.error = ReadingTexts::kNotOutlookMessage.arg(QFileInfo(path).fileName(), reason);
            return summary;
        }
        const MsgDisplayResult shown = deriveMsgDisplay(*item, accountRows);
        summary.parsed = true;
        summary.fields = shown.fields;
        summary.outcome.MDatType = shown.MDatType;
        summary.outcome.encrypted = shown.encrypted;
        summary.text = shown.text;
        // The HTML is kept only when the display result would show it.
        summary.html = shown.showHtml ? shown.html : QString();
        for (const AttachmentListing& item : shown.attachments)
            summary.attachments << item.caption;
        return summary;
    }
    QFile file(path);
    MessageSummary summary;
    if (!file.open(QIODevice::ReadOnly)) {
        summary.error = ReadingTexts::kFileUnreadable.arg(path, file.errorString());
        return summary;
    }
    summary = summariseMessage(file.readAll(), accountRows);
    // A parse failure is reported by the file name rather than the full path.
    if (!summary.parsed)
        summary.error = ReadingTexts::kNotAMessage.arg(QFileInfo(path).fileName());
    return summary;
}

namespace {

std::unique_ptr<DisplayedMessage> walkWithoutWindow(std::unique_ptr<DisplayedMessage> shown, QString* error)
{
    if (!shown)
        return nullptr;
    MessageSummary summary;
    // The summary is thrown away. The walk only shows whether a hook, such as a damaged TNEF
    // stream, ended the display.
    RecordingSink sink(summary, shown->parsed());
    if (!shown->walk(sink)) {
        if (error)
            *error = ReadingTexts::kDisplayEnded.arg(shown->fileName());
        return nullptr;
    }
    return shown;
}

} // namespace

std::unique_ptr<DisplayedMessage> displayWithoutWindow(const QString& path, const QStringList& accountRows,
                                                       QString* error)
{
    // .msg files take the Outlook route, which is not walked.
    if (messageFileKind(path) == MessageFileKind::Msg)
        return displayOutlookWithoutWindow(path, QString(), accountRows, error);
    return walkWithoutWindow(DisplayedMessage::read(path, accountRows, error), error);
}

std::unique_ptr<DisplayedMessage> displayBytesWithoutWindow(const QByteArray& bytes, const QString& name,
                                                            const QStringList& accountRows, QString* error,
                                                            const QDateTime& fallbackDate)
{
    return walkWithoutWindow(DisplayedMessage::fromBytes(bytes, name, accountRows, error, fallbackDate), error);
}
