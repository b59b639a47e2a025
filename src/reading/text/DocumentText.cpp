/*
 * Chooses how to read one document and keeps the result within its limits. A PDF or zip signature
 * in the bytes overrides the name and the content type. After that, the type or the name's suffix
 * chooses HTML, RTF or plain text. PDF and zip documents go to a child process when the limits ask
 * for one, and are read here when no helper program is found. Plain text and HTML are decoded by a
 * byte-order mark first, then by the content type's charset, and otherwise as unlabelled text.
 */
#include "reading/text/DocumentText.h"

#include "reading/text/ChildDocumentReader.h"

#include "reading/Charsets.h"

#include <QRegularExpression>

namespace DocumentText {

namespace {

// Compared without case: "REPORT.TXT" matches ".txt".
bool hasSuffix(const QString& name, std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool typeIs(const QString& contentType, const char* type)
{
    // A prefix test: "text/html; charset=utf-8" matches "text/html", and "text/" matches every
    // text subtype.
    return contentType.trimmed().startsWith(QLatin1String(type), Qt::CaseInsensitive);
}

QByteArray charsetOf(const QString& contentType)
{
    // Takes the value with or without quotes: `text/plain; charset="Shift_JIS"` gives "Shift_JIS".
    // It gives an empty array when there is no charset.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return charset.match(contentType).captured(1).toLatin1();
}

QString textOf(const QByteArray& bytes, const QString& contentType)
{
    // A byte-order mark says more than any label.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Both byte orders go to iconv's "UTF-16", which reads the order from the mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return Charsets::decodeWithIconvName(bytes, "UTF-16", "UTF-16");
    const QByteArray charset = charsetOf(contentType);
    return charset.isEmpty() ? Charsets::decodeUnlabelled(bytes) : Charsets::decode(bytes, charset);
}

Result finished(QString text, const Limits& limits)
{
    Result r;
    r.status = Result::Status::Read;
    // A document with no text still counts as Read.
    r.cut = cutToLimit(&text, limits.maxChars);
    r.text = std::move(text);
    return r;
}

enum class Kind { None, Text, Html, Rtf, Pdf, Zip };

Kind kindOf(const QByteArray& bytes, const QString& name, const QString& contentType)
{
    // The PDF marker may come after some leading bytes, so the first 1024 bytes are searched
    // rather than only the start.
    if (bytes.left(1024).contains("%PDF-"))
        return Kind::Pdf;
    if (bytes.startsWith("PK\x03\x04"))
        return Kind::Zip;
    if (bytes.startsWith("{\\rtf"))
        return Kind::Rtf;
    // HTML is tested before the general "text/" prefix below, which would otherwise catch
    // text/html as plain text.
    if (typeIs(contentType, "text/html") || hasSuffix(name, {".htm", ".html", ".xhtml"}))
        return Kind::Html;
    if (typeIs(contentType, "text/rtf") || typeIs(contentType, "application/rtf") || hasSuffix(name, {".rtf"}))
        return Kind::Rtf;
    // Delivery reports are text under a message/ type.
    if (typeIs(contentType, "text/") || typeIs(contentType, "message/delivery-status")
        || typeIs(contentType, "message/rfc822-headers") || typeIs(contentType, "message/disposition-notification")
        || hasSuffix(name, {".txt", ".csv", ".tsv", ".log", ".md", ".ics", ".vcf"}))
        return Kind::Text;
    return Kind::None;
}

} // namespace

// A negative limit acts as zero. With maxChars 5, a high surrogate at index 4 moves the cut to 4,
// so its pair is never split. The result is still true, although one unit fewer than the limit is
// kept.
bool cutToLimit(QString* text, qsizetype maxChars)
{
    if (text->size() <= maxChars)
        return false;
    qsizetype cut = qMax<qsizetype>(0, maxChars);
    if (cut > 0 && text->at(cut - 1).isHighSurrogate())
        --cut;
    text->truncate(cut);
    return true;
}

Result read(const QByteArray& bytes, const QString& name, const QString& contentType, const Limits& limits)
{
    const Kind kind = kindOf(bytes, name, contentType);
    // Unknown kinds keep the default NotText status, which skipped() does not count.
    if (kind == Kind::None)
        return {};
    // Checked before any child is started, so a document that is too large costs no process.
    if (bytes.size() > limits.maxInputBytes) {
        Result r;
        r.status = Result::Status::TooLarge;
        return r;
    }
    if ((kind == Kind::Pdf || kind == Kind::Zip) && limits.inChildProcess) {
        // nullopt means no helper program was found, so the reading falls through to this process.
        if (const auto read = ChildDocumentReader::read(bytes, name, contentType, limits))
            return *read;
    }
    switch (kind) {
    case Kind::Pdf:
        return pdfText(bytes, limits);
    case Kind::Zip:
        return zipDocumentText(bytes, limits);
    case Kind::Rtf:
        return finished(rtfText(bytes), limits);
    case Kind::Html:
        return finished(htmlText(textOf(bytes, contentType)), limits);
    case Kind::Text:
        return finished(textOf(bytes, contentType), limits);
    case Kind::None:
        break;
    }
    return {};
}

} // namespace DocumentText
