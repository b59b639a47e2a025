#include "base/TextLines.h"

// One pass over the text: every message body goes through here, and the
// replace-then-split it replaced copied each body three times.
QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    const QChar* data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(QString(data + start, i - start));
        if (c == u'\r' && i + 1 < n && data[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    // The line break after the last line does not start another line.
    if (start < n)
        lines.append(QString(data + start, n - start));
    return lines;
}

QString textWithNewlines(const QString& text)
{
    const qsizetype n = text.size();
    const bool endsInBreak = n > 0 && (text.back() == u'\n' || text.back() == u'\r');
    if (!endsInBreak && !text.contains(u'\r'))
        return text;
    QString out(n, Qt::Uninitialized);
    const QChar* in = text.constData();
    QChar* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i].unicode() != u'\r') {
            *o++ = in[i];
            continue;
        }
        *o++ = QChar(u'\n');
        if (i + 1 < n && in[i + 1].unicode() == u'\n')
            ++i;
    }
    qsizetype length = o - out.constData();
    if (length > 0 && endsInBreak)
        --length; // the break after the last line
    out.truncate(length);
    return out;
}

QString trimmedOfControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}
