/*
 * Builds one recipient's whole message as CR LF bytes. The body is personalized, then the body,
 * subject and attachment names are normalized. A charset is picked, and the headers are written.
 * What follows is either a single Base64 text/plain part, or a multipart/mixed with the text part
 * first and each attachment read from disk. ISO-2022-JP gives way to UTF-8 when it cannot carry
 * the body or any header text, and BuiltMessage::switchedToUtf8 records this. Every failure
 * returns early with ok false and error set, and leaves bytes empty.
 */
#include "sender/BulkMessage.h"

#include "sender/HeaderEncoding.h"
#include "sender/Personalization.h"
#include "sender/SenderTexts.h"

#include <QFile>
#include <QUuid>

namespace BulkMessage {

namespace {

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    // Each full 76-character line gains CR LF, plus room for the last line's ending. For 200
    // encoded characters that is 200 + 2 * 2 + 2 = 206, exactly three lines of 76, 76 and 48 plus
    // their line ends.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    // Lines hold at most 76 characters, and every line ends in CR LF, the last one too. Empty
    // input gives empty output.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QString withCrLf(const QString& text)
{
    QString out = text;
    // The order matters. CR LF is collapsed first so it is not doubled, then a lone CR becomes LF,
    // and only then does every LF become CR LF. So "a\r\nb\rc" ends as "a\r\nb\r\nc".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    out.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return out;
}

QByteArray messageId(const QString& ownAddress)
{
    QByteArray domain = HeaderEncoding::cleanAddress(ownAddress);
    const qsizetype at = domain.lastIndexOf('@');
    // The domain is whatever follows the last '@' of the cleaned address, so "x@y@z" gives "z". No
    // '@' gives an empty domain, which gets the fixed local domain.
    domain = at >= 0 ? domain.mid(at + 1) : QByteArray();
    if (domain.isEmpty() || !HeaderEncoding::isPrintableAscii(QString::fromLatin1(domain)))
        domain = "tallowin.localdomain";
    return '<' + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + '@' + domain + '>';
}

QByteArray textPartHeaders(MailCharset charset)
{
    return "Content-Type: text/plain; charset=\"" + MailCharsets::name(charset).toLatin1()
        + "\"\r\nContent-Transfer-Encoding: base64\r\n";
}

} // namespace

MailCharset requestedCharset(const BulkMessageInput& input)
{
    // A recipient option naming a known charset wins. Otherwise encodingIndex 1 means UTF-8, and
    // every other value, 0 or out of range, means ISO-2022-JP.
    if (const auto option = MailCharsets::fromName(input.recipient.charset))
        return *option;
    return input.encodingIndex == 1 ? MailCharset::Utf8 : MailCharset::Iso2022Jp;
}

BuiltMessage build(const BulkMessageInput& input)
{
    BuiltMessage built;
    const std::optional<QString> personal = PersonalizeBody(
        input.body, input.recipient.displayName, input.recipient.address, input.senderName, input.ownAddress);
    // PersonalizeBody giving no text at all ends the build with NoBody before any header is
    // written.
    if (!personal) {
        built.error = NoBody;
        return built;
    }
    const QString body = withCrLf(NormalizeJisText(*personal));
    const QString subject = NormalizeJisText(input.subject);
    QList<BulkMessageInput::Attachment> attachments;
    for (const BulkMessageInput::Attachment& a : input.attachments)
        if (!a.path.isEmpty()) // an attachment without a path is left out
            attachments.append({NormalizeJisText(a.fileName), a.path});

    // The body is encoded once: in the charset asked for when it can carry
    // the body and the header texts, else in UTF-8.
    MailCharset charset = requestedCharset(input);
    std::optional<QByteArray> encodedBody = MailCharsets::encode(body, charset);
    // Only ISO-2022-JP needs this check: UTF-8 fails only on a lone surrogate, which 236 catches.
    if (charset == MailCharset::Iso2022Jp) {
        bool carried = encodedBody.has_value();
        // The header texts are checked with their controls blanked, as HeaderEncoding writes them,
        // so the check and the later encoding see the same characters.
        QStringList headers{HeaderEncoding::withoutControls(subject), HeaderEncoding::withoutControls(input.senderName),
                            HeaderEncoding::withoutControls(input.recipient.displayName)};
        for (const auto& a : attachments)
            headers << HeaderEncoding::withoutControls(a.fileName);
        // The check stops at the first text that cannot be carried. It does not run at all when
        // the body already failed, because carried then starts false.
        for (qsizetype i = 0; carried && i < headers.size(); ++i)
            carried = MailCharsets::canCarry(headers.at(i), charset);
        if (!carried) {
            charset = MailCharset::Utf8;
            built.switchedToUtf8 = true;
            // The body is re-encoded in UTF-8. This can still fail only for a lone surrogate.
            encodedBody = MailCharsets::encode(body, charset);
        }
    }
    built.charset = charset;

    QByteArray head;
    head += HeaderEncoding::mailboxField("From", input.senderName, input.ownAddress, charset);
    // The recipient's name where the entry gives one, as mail readers show it.
    head += HeaderEncoding::mailboxField("To", input.recipient.displayName, input.recipient.address, charset);
    head += HeaderEncoding::field("Subject", subject, charset);
    // An invalid date means the local time at build.
    const QDateTime date = input.date.isValid() ? input.date : QDateTime::currentDateTime();
    head += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    head += "Message-ID: " + messageId(input.ownAddress) + "\r\n";
    head += "MIME-Version: 1.0\r\n";

    // The headers built above are thrown away on this path.
    if (!encodedBody) {
        // Only a broken character (half of a surrogate pair) gets here.
        built.error = BodyNotEncodable;
        return built;
    }
    const QByteArray text = base64Lines(*encodedBody);
    if (attachments.isEmpty()) {
        built.bytes = head + textPartHeaders(charset) + "\r\n" + text;
        built.ok = true;
        return built;
    }
    // A fresh UUID per message keeps the boundary from matching any line of Base64 or header text.
    const QByteArray boundary = "----=_Part_Tallowin_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray out = head + "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n"
        + "This is a multi-part message in MIME format.\r\n\r\n";
    out += "--" + boundary + "\r\n" + textPartHeaders(charset) + "\r\n" + text;
    for (const auto& a : attachments) {
        QFile file(a.path);
        // One unreadable attachment fails the whole message. A message is never built with some of
        // its attachments missing.
        if (!file.open(QIODevice::ReadOnly)) {
            built.error = SenderTexts::kAttachmentUnopenable.arg(a.path);
            return built;
        }
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            built.error = SenderTexts::kAttachmentUnreadable.arg(a.path);
            return built;
        }
        out += "\r\n--" + boundary + "\r\n";
        // Column 1, because the parameter starts on a continuation line after a single blank.
        out += "Content-Type: application/octet-stream;\r\n "
            + HeaderEncoding::parameter("name", a.fileName, charset, 1) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment;\r\n " + HeaderEncoding::parameter("filename", a.fileName, charset, 1)
            + "\r\n\r\n";
        out += base64Lines(content);
    }
    // The closing delimiter, "--" after the boundary, ends the multipart.
    out += "\r\n--" + boundary + "--\r\n";
    built.bytes = out;
    built.ok = true;
    return built;
}

} // namespace BulkMessage
