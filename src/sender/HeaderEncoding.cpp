#include "sender/HeaderEncoding.h"

namespace HeaderEncoding {

namespace {

constexpr int kLineLimit = 76;

QByteArray prefixOf(MailCharset charset)
{
    return "=?" + MailCharsets::name(charset).toLatin1() + "?B?";
}

// The code points of the text as separate strings, a surrogate pair kept whole.
QStringList codePoints(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << text.mid(i, 1);
        }
    }
    return out;
}

QByteArray word(const QByteArray& prefix, const QByteArray& bytes)
{
    return prefix + bytes.toBase64() + "?=";
}

// Folds "Name: a b c" at blanks so that lines stay within the limit where
// the words allow it.
QByteArray foldAscii(const QByteArray& head, const QByteArray& value)
{
    QByteArray out = head;
    int column = int(head.size());
    const QList<QByteArray> words = value.split(' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray& w = words.at(i);
        if (i == 0) {
            out += w;
            column += int(w.size());
        } else if (column + 1 + w.size() > kLineLimit && column > int(head.size())) {
            out += "\r\n " + w;
            column = 1 + int(w.size());
        } else {
            out += ' ' + w;
            column += 1 + int(w.size());
        }
    }
    return out + "\r\n";
}

QByteArray joinWords(const QList<QByteArray>& words, const QByteArray& separator)
{
    QByteArray out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += separator;
        out += words.at(i);
    }
    return out;
}

} // namespace

QString withoutControls(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 32 || c.unicode() == 127 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return out;
}

bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

QList<QByteArray> encodedWords(const QString& text, MailCharset charset, int maxFirst)
{
    const QByteArray prefix = prefixOf(charset);
    const QStringList points = codePoints(text);
    QList<QByteArray> words;
    QString chunk;
    QByteArray chunkBytes;
    const auto limit = [&] { return words.isEmpty() ? maxFirst : 75; };
    for (const QString& point : points) {
        const QString candidate = chunk + point;
        const QByteArray bytes = MailCharsets::encode(candidate, charset).value_or(QByteArray());
        if (!chunk.isEmpty() && word(prefix, bytes).size() > limit()) {
            words << word(prefix, chunkBytes);
            chunk = point;
            chunkBytes = MailCharsets::encode(chunk, charset).value_or(QByteArray());
        } else {
            chunk = candidate;
            chunkBytes = bytes;
        }
    }
    if (!chunk.isEmpty())
        words << word(prefix, chunkBytes);
    return words;
}

QByteArray field(const QByteArray& name, const QString& value, MailCharset charset)
{
    const QString clean = withoutControls(value);
    const QByteArray head = name + ": ";
    if (isPrintableAscii(clean))
        return foldAscii(head, clean.toLatin1());
    const QList<QByteArray> words = encodedWords(clean, charset, kLineLimit - int(head.size()));
    return head + joinWords(words, "\r\n ") + "\r\n";
}

QByteArray cleanAddress(const QString& address)
{
    QString out;
    for (const QChar c : address)
        if (c.unicode() > 32 && c != u'<' && c != u'>' && c != u',' && c != u'"' && c.unicode() != 127)
            out += c;
    return out.toUtf8();
}

QByteArray mailboxField(const QByteArray& name, const QString& displayName, const QString& address,
                        MailCharset charset)
{
    const QString clean = withoutControls(displayName).trimmed();
    const QByteArray addr = '<' + cleanAddress(address) + '>';
    const QByteArray head = name + ": ";
    if (clean.isEmpty())
        return head + cleanAddress(address) + "\r\n";
    if (isPrintableAscii(clean)) {
        QByteArray quoted = clean.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return foldAscii(head, '"' + quoted + "\" " + addr);
    }
    const QList<QByteArray> words = encodedWords(clean, charset, kLineLimit - int(head.size()));
    QByteArray out = head + joinWords(words, "\r\n ");
    const qsizetype lastLine = out.lastIndexOf('\n') + 1;
    out += (out.size() - lastLine + 1 + addr.size() > kLineLimit) ? "\r\n " : " ";
    return out + addr + "\r\n";
}

QByteArray parameter(const QByteArray& attribute, const QString& value, MailCharset charset, int column)
{
    const QString clean = withoutControls(value);
    const QByteArray head = attribute + "=\"";
    if (isPrintableAscii(clean)) {
        QByteArray quoted = clean.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return head + quoted + '"';
    }
    const int first = qMax(20, kLineLimit - column - int(head.size()) - 1);
    const QList<QByteArray> words = encodedWords(clean, charset, first);
    return head + joinWords(words, "\r\n ") + '"';
}

} // namespace HeaderEncoding
