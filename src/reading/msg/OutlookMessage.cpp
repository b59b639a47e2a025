/*
 * Turns the bytes of a .msg file into an OutlookMessage. read opens the compound file, requires a
 * root property stream and hands the root to readMessage. readMessage picks a code page for 8-bit
 * strings, reads the header, sender, subject, time and body properties, and walks the numbered
 * attachment storages. An attachment that is itself a message is repackaged by embeddedAsMsg into
 * a standalone .msg. When it has no display name, it is also read recursively for its subject,
 * with depth capped by kMaxNesting.
 */
#include "reading/msg/OutlookMessage.h"

#include "reading/Charsets.h"
#include "reading/CodePages.h"
#include "reading/msg/CompressedRtf.h"
#include "reading/msg/MapiProperties.h"
#include "reading/msg/MsgTexts.h"
#include "reading/msg/RtfHtml.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Attachments a message may hold before the rest is left out; a damaged
// or hostile file cannot make the reader walk without end.
constexpr int kMaxAttachments = 1000;
// Depth limit for messages attached inside messages; at this depth an embedded message is neither
// repackaged nor read.
constexpr int kMaxNesting = 16;

// Appends the index as eight uppercase hex digits: index 26 gives the prefix followed by
// "0000001A".
QString storageIndexName(const QString& prefix, int index)
{
    return prefix + QStringLiteral("%1").arg(index, 8, 16, QChar(u'0')).toUpper();
}

// An embedded message as a .msg file of its own: its storage becomes the
// root, its property header grows to a top-level message's 32 bytes, and
// the named-property map of the outer file comes along.
QByteArray embeddedAsMsg(const OleStorage& embedded, const OleStorage& root)
{
    OleWriter writer;
    for (const QString& name : embedded.childNames()) {
        if (name == QLatin1String("__properties_version1.0")) {
            // A missing properties stream is still written, as an empty one; a stream shorter than
            // 24 bytes is copied unchanged.
            QByteArray properties = embedded.stream(name).value_or(QByteArray());
            if (properties.size() >= 24)
                properties.insert(24, QByteArray(8, '\0'));
            writer.addStream(name, properties);
        } else if (embedded.isStorage(name)) {
            if (const auto sub = embedded.storage(name))
                writer.addStorage(name, *sub);
        } else if (const auto bytes = embedded.stream(name)) {
            writer.addStream(name, *bytes);
        }
    }
    // The outer file's map is copied only when the embedded storage lacks one of its own, so an
    // existing map is kept as it is.
    if (!embedded.hasChild(QStringLiteral("__nameid_version1.0")))
        if (const auto names = root.storage(QStringLiteral("__nameid_version1.0")))
            writer.addStorage(QStringLiteral("__nameid_version1.0"), *names);
    return writer.bytes();
}

QString htmlFromBinary(const QByteArray& bytes, int codePage)
{
    // PR_HTML is bytes in the message's code page, or declares its own.
    const QByteArray head = bytes.left(2048).toLower();
    // Only the first 2048 bytes are searched, lowercased, so a declaration further into the
    // document is not seen.
    const qsizetype charset = head.indexOf("charset=");
    if (charset >= 0) {
        // The name runs over letters, digits, "-" and "_": charset=iso-2022-jp gives
        // "iso-2022-jp", while charset="utf-8" starts with a quote, yields an empty name and falls
        // back to the code page.
        qsizetype end = charset + 8;
        while (
            end < head.size()
            && (std::isalnum(static_cast<unsigned char>(head.at(end))) || head.at(end) == '-' || head.at(end) == '_'))
            ++end;
        const QByteArray name = head.mid(charset + 8, end - charset - 8);
        if (!name.isEmpty())
            return Charsets::decode(bytes, name);
    }
    // Code page 0, meaning none was found, decodes as 65001.
    return CodePages::decode(bytes, codePage == 0 ? 65001 : codePage);
}

// 8-bit MAPI strings are in the Windows code page of the writer; without
// PR_MESSAGE_CODEPAGE the Internet code page names the language, and
// Windows writes that language in its ANSI code page (a Japanese message
// sent as ISO-2022-JP keeps its strings in CP932).
int ansiCodePage(int internetCodePage)
{
    // Example: 50220 returns 932 and 28592 returns 1250; any page not listed, 0 included, comes
    // back unchanged.
    switch (internetCodePage) {
    case 50220:
    case 50221:
    case 50222:
    case 51932:
    case 20932:
        return 932;
    case 50225:
    case 51949:
        return 949;
    case 52936:
    case 50227:
    case 20936:
        return 936;
    case 28591:
    case 28605:
        return 1252;
    case 28592:
        return 1250;
    case 28595:
    case 20866:
    case 21866:
        return 1251;
    case 28597:
        return 1253;
    case 28599:
        return 1254;
    default:
        return internetCodePage;
    }
}

void readMessage(OutlookMessage& message, const OleStorage& storage, const OleStorage& root,
                 MapiProperties::Object object, int depth)
{
    const MapiProperties props(storage, object);
    // The message's own code page wins; only when it is missing or 0 is one derived from the
    // Internet code page, and with neither of them the page stays 0.
    int codePage = props.integer(MapiTag::MessageCodepage).value_or(0);
    if (codePage == 0)
        codePage = ansiCodePage(props.integer(MapiTag::InternetCodepage).value_or(0));
    message.codePage = codePage;
    const auto string = [&](quint16 id) { return props.string(id, codePage); };
    message.transportHeaders = string(MapiTag::TransportMessageHeaders);
    message.internetMessageId = string(MapiTag::InternetMessageId);
    message.senderName = string(MapiTag::SenderName);
    message.senderEmailAddress = string(MapiTag::SenderEmailAddress);
    message.receivedByName = string(MapiTag::ReceivedByName);
    message.receivedByEmailAddress = string(MapiTag::ReceivedByEmailAddress);
    message.subject = string(MapiTag::Subject);
    // Delivery time first, then submit time, then creation time; the first one present is kept.
    message.receivedTime = props.time(MapiTag::MessageDeliveryTime);
    if (!message.receivedTime)
        message.receivedTime = props.time(MapiTag::ClientSubmitTime);
    if (!message.receivedTime)
        message.receivedTime = props.time(MapiTag::CreationTime);
    message.body = string(MapiTag::Body).value_or(QString());
    // A binary HTML property is decoded by its own charset, a string one is used as it is; only
    // when the result is empty is HTML recovered from the compressed RTF, and RTF that
    // encapsulates no HTML leaves the body empty.
    if (const auto html = props.binary(MapiTag::Html))
        message.htmlBody = htmlFromBinary(*html, codePage);
    else if (const auto text = string(MapiTag::Html))
        message.htmlBody = *text;
    if (message.htmlBody.isEmpty()) {
        if (const auto rtf = props.binary(MapiTag::RtfCompressed)) {
            if (const auto plain = CompressedRtf::decompress(*rtf))
                message.htmlBody = RtfHtml::deEncapsulate(*plain).value_or(QString());
        }
    }

    // The first missing index ends the list, so a gap in the numbering hides every later
    // attachment; at most kMaxAttachments are read.
    for (int i = 0; i < kMaxAttachments; ++i) {
        const auto attachment = storage.storage(storageIndexName(QStringLiteral("__attach_version1.0_#"), i));
        if (!attachment)
            break;
        const MapiProperties a(*attachment, MapiProperties::Object::Attachment);
        OutlookAttachment item;
        const auto text = [&](quint16 id) { return a.string(id, codePage).value_or(QString()); };
        item.displayName = text(MapiTag::DisplayName);
        item.longFileName = text(MapiTag::AttachLongFilename);
        item.fileName = text(MapiTag::AttachFilename);
        item.extension = text(MapiTag::AttachExtension);
        // Binary data wins; otherwise an object stored under the same tag is an embedded message,
        // used only below the depth limit. At the limit, or with neither, the attachment is listed
        // with empty content.
        if (const auto data = a.binary(MapiTag::AttachData)) {
            item.content = *data;
        } else if (const auto inner = a.objectStorage(MapiTag::AttachData); inner && depth < kMaxNesting) {
            item.embeddedMessage = true;
            item.content = embeddedAsMsg(*inner, root);
            if (item.extension.isEmpty())
                item.extension = QStringLiteral(".msg");
            if (item.displayName.isEmpty()) {
                OutlookMessage innerMessage;
                // The inner read also walks the inner message's own attachments, repackaging its
                // embedded messages; only its subject is used here.
                readMessage(innerMessage, *inner, root, MapiProperties::Object::EmbeddedMessage, depth + 1);
                item.displayName = innerMessage.subject.value_or(QString());
            }
        }
        message.attachments.append(item);
    }
}

} // namespace

// Example: an embedded message whose display name is "Report" gives "Report.msg", while "a.MSG"
// stays as it is.
QString OutlookAttachment::caption() const
{
    // Outlook's own text for an attachment is its display name.
    QString name = !displayName.isEmpty() ? displayName : !longFileName.isEmpty() ? longFileName : fileName;
    // An attached message is saved as a message: its caption says so.
    if (embeddedMessage && !name.endsWith(QLatin1String(".msg"), Qt::CaseInsensitive))
        name += QStringLiteral(".msg");
    return name;
}

std::optional<OutlookMessage> OutlookMessage::read(const QByteArray& bytes, QString* error)
{
    const std::optional<OleStorage> root = OleStorage::open(bytes, error);
    if (!root)
        return std::nullopt;
    // A compound file without the root property stream is refused with kNoProperties instead of
    // being read as an empty message.
    if (!root->hasChild(QStringLiteral("__properties_version1.0"))) {
        if (error)
            *error = MsgTexts::kNoProperties;
        return std::nullopt;
    }
    OutlookMessage message;
    readMessage(message, *root, *root, MapiProperties::Object::Message, 0);
    return message;
}

std::optional<OutlookMessage> OutlookMessage::readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The whole file is read into memory and parsed exactly as read parses stored bytes.
    return read(file.readAll(), error);
}
