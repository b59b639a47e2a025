/*
 * Decodes header values. unfoldHeader drops line breaks. decodeHeaderText finds each RFC 2047
 * encoded word and decodes its Base64 or Q text into bytes. It then joins runs of words in the
 * same character set before applying Charsets::decode, and passes text outside the words to the
 * undeclared-text fallback. firstAddressEnd scans an address list for the comma that ends its
 * first address.
 */
#include "reading/EncodedWords.h"

#include "reading/Base64.h"
#include "reading/Charsets.h"

#include <QRegularExpression>

namespace {

// One encoded word: its byte span in the unfolded header, its character set without any language
// suffix, and its bytes after transfer decoding but before character-set decoding.
struct EncodedWord
{
    qsizetype start;
    qsizetype end;
    QByteArray charset;
    QByteArray bytes;
};

// In Q encoding, '_' is a space and '=' followed by two hex digits is that byte. An '=' without
// two valid hex digits after it is kept as it is.
QByteArray decodeQ(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '_') {
            out.append(' ');
        } else if (c == '=' && i + 2 < text.size()) {
            bool ok = false;
            const int v = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 2;
            } else {
                out.append(c);
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

bool onlyBlanks(const QByteArray& text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

} // namespace

QByteArray unfoldHeader(const QByteArray& raw)
{
    // A folded header continues on the next line after the line break; the
    // break itself goes, the blank that follows it stays.
    QByteArray out = raw;
    // Every CR and LF goes wherever it stands, and the trim then drops blanks at both ends.
    out.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return out.trimmed();
}

QString decodeHeaderText(const QByteArray& rawHeader)
{
    const QByteArray raw = unfoldHeader(rawHeader);
    static const QRegularExpression wordPattern(QStringLiteral("=\\?([^?\\s]+)\\?([BbQq])\\?([^?\\s]*)\\?="));
    // Work on Latin-1 so that match offsets are byte offsets.
    const QString latin = QString::fromLatin1(raw);
    QList<EncodedWord> words;
    for (auto it = wordPattern.globalMatch(latin); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QByteArray charset = m.captured(1).toLatin1();
        const qsizetype star = charset.indexOf('*'); // RFC 2231 language suffix
        if (star >= 0)
            charset.truncate(star);
        const QByteArray text = m.captured(3).toLatin1();
        const bool base64 = m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
        words.append({m.capturedStart(), m.capturedEnd(), charset, base64 ? decodeBase64Lenient(text) : decodeQ(text)});
    }
    if (words.isEmpty())
        return Charsets::decodeUndeclared(raw);

    QString out;
    qsizetype position = 0;
    for (qsizetype i = 0; i < words.size();) {
        // The raw text between the previous word, or the start, and this word.
        out += Charsets::decodeUndeclared(raw.mid(position, words[i].start - position));
        // Join the run of words in one character set separated only by blanks.
        QByteArray bytes = words[i].bytes;
        qsizetype j = i + 1;
        // Example: word A spans 0..20 and word B starts at 21, with one space between them. If
        // both have the same character set, B's bytes are appended to A's before decoding and the
        // space is dropped.
        while (j < words.size() && onlyBlanks(raw.mid(words[j - 1].end, words[j].start - words[j - 1].end))
               && words[j].charset.compare(words[i].charset, Qt::CaseInsensitive) == 0) {
            bytes += words[j].bytes;
            ++j;
        }
        out += Charsets::decode(bytes, words[i].charset);
        position = words[j - 1].end;
        // Blanks between two encoded words in different character sets go too.
        if (j < words.size() && onlyBlanks(raw.mid(position, words[j].start - position)))
            position = words[j].start;
        i = j;
    }
    // Whatever follows the last word.
    out += Charsets::decodeUndeclared(raw.mid(position));
    return out;
}

qsizetype firstAddressEnd(const QByteArray& list)
{
    bool quoted = false;
    int depth = 0;
    // Parentheses and angle brackets share one depth counter, and a closing one at depth 0 is
    // ignored. Example: for "Doe, J" <a@b>, c@d the comma inside the quotes is skipped, and 14,
    // the comma after '>', is returned.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const char c = list.at(i);
        // A backslash skips the next character, so an escaped quote or comma neither toggles
        // quoting nor ends the address.
        if (c == '\\')
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '(' || c == '<'))
            ++depth;
        else if (!quoted && (c == ')' || c == '>') && depth > 0)
            --depth;
        else if (!quoted && depth == 0 && c == ',')
            return i;
    }
    // With no comma at the top level, the whole list is one address.
    return list.size();
}
