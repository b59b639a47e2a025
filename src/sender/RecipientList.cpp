#include "sender/RecipientList.h"

#include "base/SafeWrite.h"
#include "base/TextLines.h"
#include "sender/ParseRecipient.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace RecipientList {

std::optional<QString> textToAdd(const QString& typed, const QStringList& entries)
{
    const QString text = trimmedOfControls(typed);
    if (text.isEmpty() || text == QStringLiteral("\u3000") || entries.contains(text, Qt::CaseSensitive))
        return std::nullopt;
    return text;
}

QString entryProblem(const QString& entry)
{
    // Two words that each have an address's form (a name may hold an "@",
    // as "営業@本社" does, but not a dotted domain after it).
    static const QRegularExpression dotted(QStringLiteral("^<?[^@\\s<>\"]+@[^@\\s<>\"]+\\.[^@\\s<>\"]+>?(>[JUju])?$"));
    // Words outside quotes only: a quoted name is a name whatever it holds.
    int addresses = 0;
    bool quoted = false;
    QString word;
    const auto endWord = [&] {
        addresses += dotted.match(word).hasMatch() ? 1 : 0;
        word.clear();
    };
    for (const QChar c : entry) {
        if (c == u'"') {
            quoted = !quoted;
            word.clear();
        } else if (!quoted && (c.isSpace() || c == u',')) {
            endWord();
        } else if (!quoted) {
            word += c;
        }
    }
    endWord();
    if (addresses > 1)
        return SeveralAddresses.arg(entry);
    // One "@" with text on both sides; a domain without a dot (localhost,
    // an office's own host) is an address too.
    static const QRegularExpression form(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    if (!form.match(ParseRecipient(entry).address).hasMatch())
        return NotAnAddress.arg(entry);
    return QString();
}

std::optional<QStringList> load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return splitTextLines(text);
}

QByteArray toFileBytes(const QStringList& entries)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& entry : entries)
        bytes += entry.toUtf8() + "\r\n";
    return bytes;
}

bool save(const QString& path, const QStringList& entries, QString* error)
{
    return writeFileReplacing(path, toFileBytes(entries), error);
}

} // namespace RecipientList
