/*
 * Converts IMAP mailbox names between QString and the bytes of modified UTF-7. encode walks the
 * name once. It copies direct characters as they are and gathers every other character into a run,
 * which encodeRun writes as big-endian UTF-16 in base64 between '&' and '-'. decode reverses this.
 * On any malformed byte it returns the wire bytes as Latin-1 and sets *ok to false.
 */
#include "imap/ModifiedUtf7.h"

namespace ModifiedUtf7 {

namespace {

bool isDirect(char16_t c)
{
    // Accepts printable ASCII only. '&' is left out because on the wire it opens an encoded run.
    return c >= 0x20 && c <= 0x7E && c != u'&';
}

QByteArray encodeRun(const QString& run)
{
    QByteArray utf16;
    utf16.reserve(run.size() * 2);
    for (const QChar c : run) {
        // Each UTF-16 unit goes high byte first. A character beyond the BMP is already two
        // surrogate QChars, so it passes as a pair.
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xFF));
    }
    // Padding is dropped because the closing '-' ends the run. For example, "送" (U+9001) gives the
    // bytes 90 01, which become the base64 "kAE" and so "&kAE-".
    QByteArray base64 = utf16.toBase64(QByteArray::OmitTrailingEquals);
    base64.replace('/', ',');
    return '&' + base64 + '-';
}

} // namespace

QByteArray encode(const QString& name)
{
    QByteArray out;
    QString run;
    for (const QChar c : name) {
        // '&' is tested on its own because isDirect refuses it. Like a direct character, it first
        // closes any pending run.
        if (isDirect(c.unicode()) || c == u'&') {
            if (!run.isEmpty()) {
                out += encodeRun(run);
                run.clear();
            }
            out += c == u'&' ? QByteArray("&-") : QByteArray(1, char(c.unicode()));
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        out += encodeRun(run);
    return out;
}

QString decode(const QByteArray& wire, bool* ok)
{
    const auto fail = [&] {
        if (ok)
            *ok = false;
        return QString::fromLatin1(wire);
    };
    QString out;
    for (qsizetype i = 0; i < wire.size(); ++i) {
        const char c = wire.at(i);
        if (c != '&') {
            if (uchar(c) < 0x20 || uchar(c) > 0x7E)
                return fail();
            out += QLatin1Char(c);
            continue;
        }
        // An '&' with no later '-' is malformed, so the whole name fails.
        const qsizetype end = wire.indexOf('-', i + 1);
        if (end < 0)
            return fail();
        const QByteArray encoded = wire.mid(i + 1, end - i - 1);
        i = end;
        // "&-" carries no base64 and stands for a literal '&'.
        if (encoded.isEmpty()) {
            out += u'&';
            continue;
        }
        QByteArray base64 = encoded;
        base64.replace(',', '/');
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        // An odd byte count cannot form whole UTF-16 units, so the name fails.
        if (!decoded || decoded.decoded.size() % 2 != 0 || decoded.decoded.isEmpty())
            return fail();
        for (qsizetype k = 0; k < decoded.decoded.size(); k += 2)
            out += QChar(char16_t((uchar(decoded.decoded.at(k)) << 8) | uchar(decoded.decoded.at(k + 1))));
    }
    if (ok)
        *ok = true;
    return out;
}

} // namespace ModifiedUtf7
