/*
 * Turns HTML into plain text with one scan from left to right. Each tag becomes a newline (for the
 * listed block tags) or a space. Comments and the content of script and style elements are
 * dropped. Entities are decoded from a short table of names or from numeric references, and every
 * other character is copied. Whitespace is left as it is, not collapsed.
 */
#include "reading/text/DocumentText.h"

#include <QHash>
#include <QRegularExpression>

// HTML's words without its markup, written here rather than through
// QTextDocument: that needs a GUI application and lays the page out, and
// a search only needs the text between the tags.
namespace DocumentText {

namespace {

// The caller passes the tag name already lower-cased.
bool isBlockTag(const QString& tag)
{
    static const QStringList blocks{QStringLiteral("p"),  QStringLiteral("br"),    QStringLiteral("div"),
                                    QStringLiteral("tr"), QStringLiteral("li"),    QStringLiteral("h1"),
                                    QStringLiteral("h2"), QStringLiteral("h3"),    QStringLiteral("h4"),
                                    QStringLiteral("td"), QStringLiteral("th"),    QStringLiteral("table"),
                                    QStringLiteral("ul"), QStringLiteral("ol"),    QStringLiteral("pre"),
                                    QStringLiteral("hr"), QStringLiteral("title"), QStringLiteral("blockquote")};
    return blocks.contains(tag);
}

// Both "#65" and "#x41" give "A", and names match without case ("AMP" gives "&"). Unknown names,
// zero, surrogates and values past U+10FFFF give an empty string, which makes the caller keep the
// '&' as written.
QString entity(const QString& name)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("yen"), QStringLiteral("¥")},  {QStringLiteral("copy"), QStringLiteral("©")}};
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
        return QString();
    }
    return named.value(name.toLower());
}

} // namespace

QString htmlText(const QString& html)
{
    QString out;
    out.reserve(html.size() / 2);
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html.at(i);
        if (c == u'<') {
            // A comment that is never closed drops everything after it.
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            const qsizetype end = html.indexOf(u'>', i + 1);
            // A '<' with no '>' after it ends the scan, and the rest of the input is not kept.
            if (end < 0)
                break;
            QString tag = html.mid(i + 1, end - i - 1).trimmed();
            const bool closing = tag.startsWith(u'/');
            if (closing)
                tag.remove(0, 1);
            // The name runs up to the first space or slash: "br/" gives "br", and "div class=x"
            // gives "div".
            tag = tag.section(QRegularExpression(QStringLiteral("[\\s/]")), 0, 0).toLower();
            i = end + 1;
            if (!closing && (tag == QLatin1String("script") || tag == QLatin1String("style"))) {
                // The scan resumes at the closing tag, so "</script>" is then read as an ordinary
                // tag and adds a space. Without a closing tag, the rest of the input is dropped.
                const qsizetype close = html.indexOf(QLatin1String("</") + tag, i, Qt::CaseInsensitive);
                i = close < 0 ? n : close;
                continue;
            }
            out += isBlockTag(tag) ? u'\n' : u' ';
        } else if (c == u'&') {
            const qsizetype semicolon = html.indexOf(u';', i + 1);
            // At most nine characters may lie between '&' and ';' ("&amp;" has three), so a lone
            // '&' far from any ';' is copied unchanged.
            if (semicolon > i && semicolon - i <= 10) {
                const QString replaced = entity(html.mid(i + 1, semicolon - i - 1));
                if (!replaced.isEmpty()) {
                    out += replaced;
                    i = semicolon + 1;
                    continue;
                }
            }
            out += c;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace DocumentText
