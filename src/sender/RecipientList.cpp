#include "sender/RecipientList.h"

#include "base/SafeWrite.h"
#include "base/TextLines.h"

#include <QFile>
#include <QStringDecoder>

namespace RecipientList {

std::optional<QString> textToAdd(const QString& typed, const QStringList& entries)
{
    const QString text = trimmedOfControls(typed);
    if (text.isEmpty() || text == QStringLiteral("\u3000") || entries.contains(text, Qt::CaseSensitive))
        return std::nullopt;
    return text;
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
