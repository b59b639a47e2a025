/*
 * Builds the bytes handed to GnuPG from a message's lines and tests for the armour marker.
 * inlineInput is the common end: each line as UTF-8 followed by '\n'. headerlessInput and
 * fileHeaderBlock handle files whose first lines are the armoured block itself.
 */
#include "reading/pgp/PgpArmour.h"

#include "base/TextLines.h"

#include <QFile>

namespace PgpArmour {

bool inlineIsJis(const QStringList& bodyLines)
{
    qsizetype marker = 0;
    while (marker < bodyLines.size() && !bodyLines.at(marker).contains(kBegin))
        ++marker;
    if (marker == bodyLines.size())
        return false;
    // Only the lines at marker+1 and marker+2 are checked, cut short at the end of the list; the
    // charset name is matched case-insensitively.
    for (qsizetype i = marker + 1; i <= marker + 2 && i < bodyLines.size(); ++i) {
        if (bodyLines.at(i).contains(QLatin1String("iso-2022-jp"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QByteArray inlineInput(const QStringList& bodyLines)
{
    QByteArray input;
    for (const QString& line : bodyLines)
        input += line.toUtf8() + '\n';
    return input;
}

QByteArray headerlessInput(const QString& headerBlock, const QStringList& bodyLines)
{
    const QStringList headerLines = splitTextLines(headerBlock);
    QStringList body = bodyLines;
    // A lenient parse of a header-less file gives all of it as the body.
    if (!headerLines.isEmpty() && body.size() >= headerLines.size() && body.mid(0, headerLines.size()) == headerLines) {
        body.remove(0, headerLines.size());
        while (!body.isEmpty() && body.first().trimmed().isEmpty())
            body.removeFirst();
    }
    QStringList input;
    // Of the header lines, only those holding the marker are kept, so in the example "Version: x"
    // is not passed to GnuPG.
    for (const QString& line : headerLines) {
        if (line.contains(kBegin))
            input << line;
    }
    input << QString();
    input << body;
    return inlineInput(input);
}

QString fileHeaderBlock(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList block;
    // Only the header block is read: the rest may be large binary data.
    while (!file.atEnd()) {
        // Each read takes at most 64 KiB, line ends are stripped, and the first empty line ends
        // the block; reading also stops once the block holds 1001 lines.
        const QByteArray line = file.readLine(64 * 1024);
        const QString text = QString::fromUtf8(line).remove(u'\r').remove(u'\n');
        if (text.isEmpty())
            break;
        block << text;
        if (block.size() > 1000)
            break;
    }
    return block.join(u'\n');
}

bool isArmoured(const QString& headerBlock)
{
    return headerBlock.contains(kBegin);
}

} // namespace PgpArmour
