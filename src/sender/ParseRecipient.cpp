/*
 * Turns one recipient-list entry into an address, a display name and a charset. commaTextTokens
 * walks the entry with one shared position, and its skip helper moves that same position.
 * ParseRecipient then takes the last token as the address and joins all earlier tokens into the
 * name.
 */
#include "sender/ParseRecipient.h"

#include "base/TextLines.h"

namespace {

bool isSeparatorCode(QChar c)
{
    // Code 0 is not a separator, so a NUL stays inside a token.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QStringList commaTextTokens(const QString& entry)
{
    QStringList tokens;
    const qsizetype n = entry.size();
    qsizetype i = 0;
    const auto skipSeparators = [&] {
        while (i < n && isSeparatorCode(entry.at(i)))
            ++i;
    };
    skipSeparators();
    while (i < n) {
        QString token;
        if (entry.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (entry.at(i) == u'"') {
                    if (i + 1 < n && entry.at(i + 1) == u'"') {
                        token += u'"';
                        i += 2;
                        continue;
                    }
                    // The token ends at the closing quote even when text follows it: "\"ab\"cd"
                    // gives "ab" and "cd".
                    ++i; // the closing quote
                    break;
                }
                token += entry.at(i++);
            }
        } else {
            while (i < n && entry.at(i) != u',' && !isSeparatorCode(entry.at(i)))
                token += entry.at(i++);
        }
        tokens << token;
        skipSeparators();
        if (i < n && entry.at(i) == u',') {
            // A comma that is the entry's very last character adds a final empty token: "a," gives
            // "a" and "".
            if (i == n - 1)
                tokens << QString();
            ++i;
            skipSeparators();
        }
    }
    return tokens;
}

ParsedRecipient ParseRecipient(const QString& entry)
{
    ParsedRecipient parsed;
    const QStringList tokens = commaTextTokens(entry);
    // An empty or separator-only entry gives no tokens, and the entry itself becomes the address
    // unchanged.
    if (tokens.isEmpty()) {
        parsed.address = entry;
        return parsed;
    }
    QString last = trimmedOfControls(tokens.last());
    if (last.contains(QLatin1String(">U"), Qt::CaseInsensitive)) {
        parsed.charset = QStringLiteral("UTF-8");
        last.remove(QLatin1String(">U"), Qt::CaseInsensitive);
    } else if (last.contains(QLatin1String(">J"), Qt::CaseInsensitive)) {
        parsed.charset = QStringLiteral("ISO-2022-JP");
        last.remove(QLatin1String(">J"), Qt::CaseInsensitive);
    }
    for (const QChar c : QStringLiteral("<>()[];:\\/"))
        last.remove(c);
    parsed.address = last;
    QString name;
    for (qsizetype t = 0; t + 1 < tokens.size(); ++t)
        name += trimmedOfControls(tokens.at(t));
    name.remove(u'\'');
    parsed.displayName = name;
    return parsed;
}
