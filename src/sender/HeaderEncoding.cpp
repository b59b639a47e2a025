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

// One character in the charset: the escape sequence that selects its
// character set (empty for ASCII) and its bytes.
struct Piece
{
    QByteArray escape;
    QByteArray bytes;
};

// The characters of the text, each encoded once, so that a run of them is
// put together without converting it again.
QList<Piece> pieces(const QString& text, MailCharset charset)
{
    QList<Piece> out;
    for (const QString& point : codePoints(text)) {
        const QByteArray alone = MailCharsets::encode(point, charset).value_or(QByteArray("?"));
        if (charset == MailCharset::Utf8 || !alone.startsWith('\x1B')) {
            out.append({QByteArray(), alone});
            continue;
        }
        // ESC x y <bytes> ESC ( B
        const QByteArray escape = alone.left(3);
        const QByteArray bytes = alone.mid(3, alone.size() - 6);
        out.append({escape == "\x1B(B" ? QByteArray() : escape, bytes});
    }
    return out;
}

// The bytes of characters [from, to): ISO-2022-JP switches character sets
// only where they change and returns to ASCII at the end.
QByteArray compose(const QList<Piece>& all, qsizetype from, qsizetype to)
{
    QByteArray out;
    QByteArray current;
    for (qsizetype i = from; i < to; ++i) {
        const Piece& p = all.at(i);
        if (p.escape != current) {
            out += p.escape.isEmpty() ? QByteArray("\x1B(B") : p.escape;
            current = p.escape;
        }
        out += p.bytes;
    }
    if (!current.isEmpty())
        out += "\x1B(B";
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
    const QList<Piece> all = pieces(text, charset);
    const qsizetype n = all.size();
    const auto bytesOf = [&](qsizetype from, qsizetype to) { return compose(all, from, to); };
    const auto fits = [&](qsizetype from, qsizetype to) {
        return word(prefix, bytesOf(from, to)).size() <= (from == 0 ? maxFirst : 75);
    };
    // A word that another follows should end without Base64 padding: GMime
    // 3.2 decodes adjacent words as one Base64 stream and stops at the
    // padding. splittable[i]: the text from i on can be cut into words that
    // fit, each but the last a multiple of three bytes long.
    QList<bool> splittable(n + 1, false);
    splittable[n] = true;
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = i + 1; j <= n && (j == i + 1 || fits(i, j)); ++j) {
            if (j == n ? fits(i, j) : (bytesOf(i, j).size() % 3 == 0 && splittable[j])) {
                splittable[i] = true;
                break;
            }
        }
    }
    QList<QByteArray> words;
    qsizetype start = 0;
    while (start < n) {
        // The longest word that fits (at least one character); among those,
        // where the rest can still be cut without padding, the longest such.
        qsizetype longest = start + 1;
        while (longest < n && fits(start, longest + 1))
            ++longest;
        qsizetype end = longest;
        if (splittable[start] && !(end == n)) {
            for (qsizetype j = longest; j > start; --j) {
                if (j == n || (bytesOf(start, j).size() % 3 == 0 && splittable[j])) {
                    end = j;
                    break;
                }
            }
        }
        words << word(prefix, bytesOf(start, end));
        start = end;
    }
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

QByteArray mailboxField(const QByteArray& name, const QString& displayName, const QString& address, MailCharset charset)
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
