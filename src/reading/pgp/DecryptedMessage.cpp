/*
 * Reads what GnuPG decrypted as a message to display. show parses the plaintext and unwraps at
 * most kMaxWrapping nested message/rfc822 layers. It then walks the parts once, listing every
 * attachment and taking only the first text part, HTML or plain, and records each as a Step in
 * part order. A message without parts goes through fallbackDecode, and plaintext that does not
 * parse is shown whole as UTF-8. savedText uses the same fallback but takes only text/plain.
 */
#include "reading/pgp/DecryptedMessage.h"

#include "reading/MimeMessage.h"

#include <QFileInfo>

namespace DecryptedMessage {

Listing listingFor(const QString& fileName)
{
    // Example: "report.pdf" gives ".pdf" and "README" gives an empty icon type; only the signature
    // name gets the undotted "dat".
    if (fileName.contains(QLatin1String("OpenPGP_signature")))
        return Listing{fileName, QStringLiteral("dat")};
    const QString suffix = QFileInfo(fileName).suffix();
    return Listing{fileName, suffix.isEmpty() ? QString() : u'.' + suffix};
}

QStringList fallbackDecode(const QStringList& bodyLines, const QString& delimiter)
{
    bool inside = false;
    bool started = false;
    QString collected;
    // Lines before the first delimiter line are skipped, lines after it are collected with a
    // newline each, and the second delimiter line ends the loop. Example: {"x", "--=-=",
    // "Content-Transfer-Encoding: base64", "", "SGk=", "--=-="} collects
    // "Content-Transfer-Encoding: base64\n\nSGk=\n".
    for (const QString& line : bodyLines) {
        if (!line.contains(delimiter)) {
            if (inside)
                collected += line + u'\n';
            continue;
        }
        if (inside)
            break;
        inside = started = true;
    }
    const qsizetype at = collected.indexOf(QLatin1String("base64"));
    // Without any delimiter line, or without "base64" in the section, the body lines come back
    // unchanged.
    if (!started || at < 0)
        return bodyLines;
    // From after "base64" to before the last character; the decoder skips
    // what is not Base64 (the line breaks, a header's rest).
    const QString encoded = collected.mid(at + 6, collected.size() - (at + 6) - 1);
    QByteArray clean;
    for (const QChar c : encoded) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/'
            || u == '=')
            clean += char(u);
    }
    return {QString::fromUtf8(QByteArray::fromBase64(clean))};
}

QString savedText(const MimeMessage& message, const QString& delimiter)
{
    // Returns an empty string when the message has parts but no non-attachment text/plain part.
    if (!message.hasParts())
        return fallbackDecode(message.bodyLines(), delimiter).join(u'\n');
    for (const MimePart& part : message.parts()) {
        if (!part.isAttachment && part.typeContains(QStringLiteral("text/plain")))
            return part.text;
    }
    return {};
}

namespace {

// The bytes of the message a decrypted message wraps whole (a message/rfc822
// body, alone or as the only part); null when it wraps none.
QByteArray wrappedMessage(const MimeMessage& message)
{
    if (message.parts().size() != 1)
        return {};
    const MimePart& only = message.parts().first();
    if (!only.typeContains(QStringLiteral("message/rfc822")))
        return {};
    return message.attachmentContent(only);
}

// Messages wrapped in messages are unwrapped this deep at most.
constexpr int kMaxWrapping = 8;

} // namespace

Shown show(const QByteArray& plaintext, const QString& delimiter)
{
    Shown shown;
    std::shared_ptr<const MimeMessage> message = MimeMessage::parse(plaintext);
    // A whole message encrypted as message/rfc822 shows the message inside.
    for (int depth = 0; message && depth < kMaxWrapping; ++depth) {
        const QByteArray inner = wrappedMessage(*message);
        if (inner.isEmpty())
            break;
        std::shared_ptr<const MimeMessage> unwrapped = MimeMessage::parse(inner);
        if (!unwrapped)
            break;
        message = std::move(unwrapped);
    }
    // No message is set here, so callers get only the text.
    if (!message) {
        shown.text = QString::fromUtf8(plaintext);
        shown.steps << Step{Step::Text, shown.text, {}};
        return shown;
    }
    shown.message = message;
    if (!message->hasParts()) {
        shown.text = fallbackDecode(message->bodyLines(), delimiter).join(u'\n');
        shown.steps << Step{Step::Text, shown.text, {}};
        return shown;
    }
    bool textShown = false;
    // After the first HTML or text/plain part, later text parts are ignored, but attachments that
    // follow are still listed.
    for (const MimePart& part : message->parts()) {
        if (part.isAttachment) {
            const Listing item = listingFor(part.fileName);
            shown.attachments << item;
            shown.steps << Step{Step::Attachment, item.caption, item.iconType};
        } else if (!textShown && part.typeContains(QStringLiteral("text/html"))) {
            shown.hasHtml = true;
            shown.html = part.text;
            shown.steps << Step{Step::Html, shown.html, {}};
            textShown = true;
        } else if (!textShown && part.typeContains(QStringLiteral("text/plain"))) {
            shown.text = part.text;
            shown.steps << Step{Step::Text, shown.text, {}};
            textShown = true;
        }
    }
    return shown;
}

} // namespace DecryptedMessage
