#include "sender/Personalization.h"

#include "base/TextLines.h"

#include <QHash>

const QStringList& honorifics()
{
    static const QStringList list{QStringLiteral("様"),   QStringLiteral("さま"),   QStringLiteral("さん"),
                                  QStringLiteral("殿"),   QStringLiteral("どの"),   QStringLiteral("君"),
                                  QStringLiteral("くん"), QStringLiteral("ちゃん"), QStringLiteral("先生")};
    return list;
}

namespace {

bool endsInHonorific(const QString& name)
{
    for (const QString& h : honorifics()) {
        if (name.endsWith(h))
            return true;
    }
    return false;
}

// The length of the honorific that starts the text at that position (the
// longest where two would match); 0 when none does.
qsizetype honorificAt(const QString& text, qsizetype at)
{
    qsizetype length = 0;
    for (const QString& h : honorifics()) {
        if (h.size() > length && QStringView(text).mid(at).startsWith(h))
            length = h.size();
    }
    return length;
}

// Every "[$ToName]" replaced by the name, an honorific right after one left
// out when the name ends in its own.
QString replaceToName(const QString& body, const QString& name)
{
    const bool dropFollowing = endsInHonorific(name);
    QString out;
    out.reserve(body.size() + name.size());
    qsizetype from = 0;
    for (qsizetype at = body.indexOf(Placeholders::ToName, 0, Qt::CaseInsensitive); at >= 0;
         at = body.indexOf(Placeholders::ToName, from, Qt::CaseInsensitive)) {
        // The blank the menu used to put before a placeholder it inserted
        // at the start of a line is no part of the text (" 山田 太郎 様").
        qsizetype kept = at;
        if (at > from && body.at(at - 1) == u' ' && (at - 1 == 0 || body.at(at - 2) == u'\n'))
            kept = at - 1;
        out += QStringView(body).mid(from, kept - from);
        out += name;
        from = at + Placeholders::ToName.size();
        if (dropFollowing) {
            // Also across the blank the menu put after it: "[$ToName] 様".
            const bool blank = from < body.size() && body.at(from) == u' ' && honorificAt(body, from + 1) > 0;
            from += blank ? 1 + honorificAt(body, from + 1) : honorificAt(body, from);
        }
    }
    out += QStringView(body).mid(from);
    return out;
}

} // namespace

QString placeholderToInsert(const QString& placeholder, QChar before, QChar after)
{
    const auto isLatin = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
    return (isLatin(before) ? QStringLiteral(" ") : QString()) + placeholder
        + (isLatin(after) ? QStringLiteral(" ") : QString());
}

std::optional<QString> PersonalizeBody(const QString& body, const QString& displayName, const QString& address,
                                       const QString& senderName, const QString& ownAddress)
{
    if (!holdsVisibleText(body))
        return std::nullopt;
    QString b = replaceToName(body, displayName.isEmpty() ? address : displayName);
    b.replace(Placeholders::FrmName, senderName, Qt::CaseInsensitive);
    b.replace(Placeholders::FrmAddress, ownAddress, Qt::CaseInsensitive);
    return b;
}

QString NormalizeJisText(const QString& text)
{
    static const QHash<char32_t, char32_t> map{{0x2014, 0x2015}, {0x203E, 0xFFE3}, {0x2225, 0x2016}, {0xFF0D, 0x2212},
                                               {0xFF5E, 0x301C}, {0xFFE0, 0x00A2}, {0xFFE1, 0x00A3}, {0xFFE2, 0x00AC},
                                               {0x525D, 0x5265}, {0x5861, 0x586B}, {0x9830, 0x982C}, {0x20B9F, 0x53F1}};
    QString out;
    out.reserve(text.size());
    // By code point, so that 𠮟 (a surrogate pair) is one character; a lone
    // surrogate passes as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const char32_t mapped = map.value(cp, cp);
        if (QChar::requiresSurrogates(mapped)) {
            out += QChar(QChar::highSurrogate(mapped));
            out += QChar(QChar::lowSurrogate(mapped));
        } else {
            out += QChar(char16_t(mapped));
        }
    }
    return out;
}
