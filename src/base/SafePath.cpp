#include "base/SafePath.h"

#include <QDir>

namespace {

// Marks that reorder how a name is shown: "invoice\u202Efdp.exe" would show
// as a PDF. They carry no meaning in a file name, so they are dropped.
bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
}

} // namespace

QString safeFileName(const QString& untrustedName)
{
    QString name;
    name.reserve(untrustedName.size());
    for (const QChar c : untrustedName) {
        if (isDirectionMark(c))
            continue;
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c.unicode() == 0)
            name += u'_';
        else
            name += c;
    }
    name = name.trimmed();
    const bool onlyDots = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.'; });
    if (name.isEmpty() || onlyDots)
        return QStringLiteral("_");
    // Names longer than a file system allows are cut, keeping the extension:
    // the stem keeps as many whole characters (never half of a surrogate
    // pair) as fit, counted in one pass over it.
    constexpr int maxBytes = 240;
    if (name.size() * 3 <= maxBytes || name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype stemSize = (dot > 0 && name.size() - dot <= 16) ? dot : name.size();
    qsizetype budget = maxBytes - name.mid(stemSize).toUtf8().size();
    qsizetype keep = 0;
    while (keep < stemSize) {
        const bool pair = name.at(keep).isHighSurrogate() && keep + 1 < stemSize && name.at(keep + 1).isLowSurrogate();
        const char16_t u = name.at(keep).unicode();
        const qsizetype bytes = pair ? 4 : (u < 0x80 ? 1 : (u < 0x800 ? 2 : 3));
        if (bytes > budget)
            break;
        budget -= bytes;
        keep += pair ? 2 : 1;
    }
    name.remove(keep, stemSize - keep);
    return name;
}

QString safeChildPath(const QString& folder, const QString& untrustedName)
{
    return QDir(folder).filePath(safeFileName(untrustedName));
}
