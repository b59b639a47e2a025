/*
 * Names the two charsets and maps a recipient's option back to one of them. It also encodes text:
 * UTF-8 through Qt, and ISO-2022-JP through iconv working on the UTF-8 bytes. canCarry is only
 * whether encode succeeds, so a caller's check and its later encoding always agree.
 */
#include "sender/MailCharset.h"

#include <iconv.h>

#include <cerrno>

namespace MailCharsets {

QString name(MailCharset charset)
{
    return charset == MailCharset::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("ISO-2022-JP");
}

std::optional<MailCharset> fromName(const QString& name)
{
    // The match ignores case, so "utf-8" counts. Other spellings such as "UTF8" give nullopt.
    if (name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return MailCharset::Utf8;
    if (name.compare(QLatin1String("ISO-2022-JP"), Qt::CaseInsensitive) == 0)
        return MailCharset::Iso2022Jp;
    return std::nullopt;
}

namespace {

// glibc's iconv: Qt's converters do not write ISO-2022-JP. Strict, so that
// a character outside JIS X 0208 fails instead of turning into "?".
std::optional<QByteArray> toIso2022Jp(const QByteArray& utf8)
{
    iconv_t cd = iconv_open("ISO-2022-JP", "UTF-8");
    if (cd == iconv_t(-1))
        return std::nullopt;
    // The buffer starts at four bytes per input byte plus room for escapes. On E2BIG it doubles,
    // and the loop carries on where it stopped.
    QByteArray out(utf8.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            continue;
        // Any other error, such as an unconvertible character, fails the whole text instead of
        // skipping it.
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        // The resize may move the data, so the output pointer is rebuilt from the offset already
        // written.
        const qsizetype used = outPtr - out.data();
        out.resize(out.size() * 2);
        outPtr = out.data() + used;
        outLeft = size_t(out.size() - used);
    }
    // Back to ASCII at the end.
    if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
        ok = false;
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    // Trimmed to the bytes iconv actually wrote.
    out.resize(outPtr - out.data());
    return out;
}

} // namespace

std::optional<QByteArray> encode(const QString& text, MailCharset charset)
{
    // A lone surrogate has no form in either charset.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    const QByteArray utf8 = text.toUtf8();
    if (charset == MailCharset::Utf8)
        return utf8;
    return toIso2022Jp(utf8);
}

bool canCarry(const QString& text, MailCharset charset)
{
    return encode(text, charset).has_value();
}

} // namespace MailCharsets
