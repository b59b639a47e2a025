#include "reading/ParserInput.h"

#include <QList>

#include <algorithm>
#include <string_view>

namespace ParserInput {
namespace {

// One line of the bytes: [start, end) without its line break; next is
// where the following line starts.
struct Line
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

Line lineAt(const QByteArray& bytes, qsizetype start)
{
    Line line;
    line.start = start;
    qsizetype lf = bytes.indexOf('\n', start);
    line.next = lf < 0 ? bytes.size() : lf + 1;
    line.end = lf < 0 ? bytes.size() : lf;
    if (line.end > start && bytes.at(line.end - 1) == '\r')
        --line.end;
    return line;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isBlankFilled(const QByteArray& bytes, const Line& line)
{
    for (qsizetype i = line.start; i < line.end; ++i) {
        if (!isBlank(bytes.at(i)))
            return false;
    }
    return true;
}

// "Name:" (or "Name :"), the name printable ASCII without a colon.
bool isHeaderLine(const QByteArray& bytes, const Line& line)
{
    qsizetype i = line.start;
    while (i < line.end) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c == ':' || c <= 0x20 || c >= 0x7F)
            break;
        ++i;
    }
    if (i == line.start)
        return false;
    while (i < line.end && isBlank(bytes.at(i)))
        ++i;
    return i < line.end && bytes.at(i) == ':';
}

bool startsWithCaseless(const QByteArray& bytes, const Line& line, const char* name)
{
    const qsizetype length = qsizetype(qstrlen(name));
    return line.end - line.start >= length && qstrnicmp(bytes.constData() + line.start, name, size_t(length)) == 0;
}

// The boundary a header line declares, if any ("boundary=..." anywhere in
// it: a folded Content-Type names it on a continuation line).
QByteArray declaredBoundary(const QByteArray& bytes, const Line& line)
{
    static const QByteArray key = "boundary";
    for (qsizetype i = line.start; i + key.size() <= line.end; ++i) {
        if ((bytes.at(i) | 0x20) != 'b' || qstrnicmp(bytes.constData() + i, key.constData(), size_t(key.size())) != 0)
            continue;
        qsizetype p = i + key.size();
        while (p < line.end && isBlank(bytes.at(p)))
            ++p;
        if (p >= line.end || bytes.at(p) != '=')
            continue;
        ++p;
        while (p < line.end && isBlank(bytes.at(p)))
            ++p;
        if (p < line.end && bytes.at(p) == '"') {
            const qsizetype close = bytes.indexOf('"', p + 1);
            if (close < 0 || close > line.end)
                return {};
            return bytes.mid(p + 1, close - p - 1);
        }
        qsizetype e = p;
        while (e < line.end && bytes.at(e) != ';' && !isBlank(bytes.at(e)))
            ++e;
        return bytes.mid(p, e - p);
    }
    return {};
}

// Reads one header block from start: the boundaries it declares, and the
// start of the first line that is neither a header nor its continuation
// before the block's empty line (-1 when the block ends properly).
qsizetype scanHeaderBlock(const QByteArray& bytes, qsizetype start, QList<QByteArray>& boundaries)
{
    for (qsizetype at = start; at < bytes.size();) {
        const Line line = lineAt(bytes, at);
        if (line.end == line.start)
            return -1;
        const bool continuation = isBlank(bytes.at(line.start)) && at != start;
        if (!continuation && !isHeaderLine(bytes, line))
            return line.start;
        const QByteArray boundary = declaredBoundary(bytes, line);
        if (!boundary.isEmpty())
            boundaries << boundary;
        at = line.next;
    }
    return -1;
}

// Whether the header block from start names a field every mail has
// (From, Date, Message-ID, Received ...): what tells a mail's headers from
// text that merely starts with "Word:".
bool holdsMailHeader(const QByteArray& bytes, qsizetype start)
{
    static const char* const names[] = {"From:",    "Date:", "Message-ID:",   "Received:",    "Return-Path:",
                                        "Subject:", "To:",   "MIME-Version:", "Delivered-To:"};
    for (qsizetype at = start; at < bytes.size();) {
        Line line = lineAt(bytes, at);
        if (line.end == line.start)
            return false;
        while (line.start < line.end && isBlank(bytes.at(line.start)))
            ++line.start;
        for (const char* name : names) {
            if (startsWithCaseless(bytes, line, name))
                return true;
        }
        at = line.next;
    }
    return false;
}

} // namespace

QByteArray prepared(const QByteArray& bytes)
{
    return withPartHeadersEnded(withFirstContentTypeOnly(withHeadersAtStart(withLineFeeds(bytes))));
}

QByteArray withLineFeeds(const QByteArray& bytes)
{
    if (!bytes.contains('\r') || bytes.contains('\n'))
        return bytes;
    QByteArray out = bytes;
    return out.replace("\r", "\r\n");
}

QByteArray withHeadersAtStart(const QByteArray& bytes)
{
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype at = bom;
    while (at < bytes.size()) {
        const Line line = lineAt(bytes, at);
        if (line.next >= bytes.size() || !isBlankFilled(bytes, line))
            break;
        at = line.next;
    }
    qsizetype name = at;
    while (name < bytes.size() && isBlank(bytes.at(name)))
        ++name;
    if (name == 0)
        return bytes;
    // Only where a header follows: anything else is a file without headers,
    // which the parse reads as a body of its own. Past lines left out, the
    // block must be a mail's (a note "\nTODO: ..." stays a body).
    if (!isHeaderLine(bytes, lineAt(bytes, name)) || (name > bom && !holdsMailHeader(bytes, name)))
        return bytes;
    return bytes.mid(name);
}

QByteArray withFirstContentTypeOnly(const QByteArray& bytes)
{
    // Each later Content-Type of the top block, with its continuation lines.
    QList<Line> dropped;
    bool typeSeen = false;
    bool inDropped = false;
    for (qsizetype at = 0; at < bytes.size();) {
        const Line line = lineAt(bytes, at);
        if (line.end == line.start)
            break;
        if (isBlank(bytes.at(line.start))) {
            if (inDropped)
                dropped.last().next = line.next;
        } else {
            const bool type = startsWithCaseless(bytes, line, "Content-Type:");
            inDropped = type && typeSeen;
            typeSeen = typeSeen || type;
            if (inDropped)
                dropped << line;
        }
        at = line.next;
    }
    if (dropped.isEmpty())
        return bytes;
    QByteArray out;
    qsizetype kept = 0;
    for (const Line& line : dropped) {
        out += bytes.mid(kept, line.start - kept);
        kept = line.next;
    }
    return out + bytes.mid(kept);
}

QByteArray withPartHeadersEnded(const QByteArray& bytes)
{
    QList<QByteArray> boundaries;
    scanHeaderBlock(bytes, 0, boundaries);
    if (boundaries.isEmpty())
        return bytes;
    // One pass over the lines that start with "--" (found by memchr, not a
    // matcher per boundary: this runs for every message). A part's header
    // block comes before the delimiters of the boundary it declares.
    QList<qsizetype> insertions;
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    for (size_t found = text.find("\n--"); found != std::string_view::npos; found = text.find("\n--", found + 1)) {
        const Line line = lineAt(bytes, qsizetype(found) + 1);
        const std::string_view lineText = text.substr(size_t(line.start), size_t(line.end - line.start));
        const auto delimits = [&](const QByteArray& boundary) {
            const size_t length = size_t(boundary.size()) + 2;
            if (lineText.size() < length
                || lineText.substr(2, length - 2) != std::string_view(boundary.constData(), size_t(boundary.size())))
                return false;
            return isBlankFilled(bytes, Line{line.start + qsizetype(length), line.end, line.next});
        };
        if (std::none_of(boundaries.begin(), boundaries.end(), delimits) || line.next >= bytes.size())
            continue; // a closing delimiter, a longer boundary, or body text
        QList<QByteArray> declared;
        const qsizetype fault = scanHeaderBlock(bytes, line.next, declared);
        if (fault >= 0 && !bytes.mid(fault, 2).startsWith("--"))
            insertions << fault;
        for (const QByteArray& boundary : declared) {
            if (!boundaries.contains(boundary))
                boundaries << boundary;
        }
    }
    if (insertions.isEmpty())
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + insertions.size() * 2);
    qsizetype kept = 0;
    for (const qsizetype at : insertions) {
        out += bytes.mid(kept, at - kept);
        out += at >= 2 && bytes.at(at - 2) == '\r' ? "\r\n" : "\n";
        kept = at;
    }
    return out + bytes.mid(kept);
}

} // namespace ParserInput
