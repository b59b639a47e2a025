/*
 * Parses an IMAP server's byte stream into responses, incrementally. feed appends bytes to
 * m_buffer; next builds a fresh Parser at m_start, the first byte not yet consumed, and advances
 * m_start only when a whole response has been parsed, so a NeedMore simply parses again from the
 * same start once more bytes arrive. Parser reads a tag, then either the rest of a status or
 * continuation line verbatim, or a run of values: atoms, quoted strings, literals and nested
 * lists. Limits bound the line bytes, one literal's size and the nesting depth; passing any of
 * them returns Error with a reason.
 */
#include "imap/ImapResponse.h"

// Matches only Kind::Atom, case-insensitively: "exists" matches "EXISTS", but a quoted string
// "EXISTS" does not.
bool ImapValue::isAtom(const char* atom) const
{
    return kind == Kind::Atom && text.compare(atom, Qt::CaseInsensitive) == 0;
}

namespace {

enum class Step { Done, NeedMore, Error };

// A recursive-descent reading of one response from a position in the
// buffer. It never reads past the buffer: running out says NeedMore, and
// the caller tries again from the response's start when more has come.
class Parser
{
public:
    // Holds references to the reader's buffer and limits, so a Parser lives only inside next,
    // while the buffer is not changed.
    Parser(const QByteArray& buffer, qsizetype start, const ImapResponseReader::Limits& limits)
        : m_data(buffer)
        , m_pos(start)
        , m_limits(limits)
    { }

    // "* OK [UIDVALIDITY 5] ready" gives tag "*", status "OK" and statusText "[UIDVALIDITY 5]
    // ready"; "* 3 EXISTS" has no status word, so its words are parsed again as the values "3" and
    // "EXISTS"; "T4 3 EXISTS" fails because a tagged response needs a status.
    Step response(ImapResponse* out, QString* error)
    {
        m_error = error;
        QByteArray tag;
        Step s = word(&tag);
        if (s != Step::Done)
            return s;
        // The tag is empty when the line starts with a blank or a line end.
        if (tag.isEmpty())
            return fail(QStringLiteral("a response without a tag"));
        out->tag = tag;
        // "+ go on" gives statusText "go on"; a bare "+" line gives an empty text.
        if (tag == "+") {
            if (m_pos < m_data.size() && m_data.at(m_pos) == ' ')
                ++m_pos;
            return restOfLine(&out->statusText);
        }
        if ((s = space()) != Step::Done)
            return s;
        // A status response's text is the server's prose: taken as it is.
        const qsizetype afterTag = m_pos;
        QByteArray first;
        if ((s = word(&first)) != Step::Done)
            return s;
        for (const char* status : {"OK", "NO", "BAD", "BYE", "PREAUTH"}) {
            if (first.compare(status, Qt::CaseInsensitive) == 0) {
                out->status = first.toUpper();
                // Exactly one blank after the status is skipped, so "T1 OK" yields an empty
                // statusText.
                if (m_pos < m_data.size() && m_data.at(m_pos) == ' ')
                    ++m_pos;
                return restOfLine(&out->statusText);
            }
        }
        if (out->isTagged())
            return fail(QStringLiteral("a tagged response without a status"));
        // Rewinds to just after the tag, so the first word, such as "3" in "* 3 FETCH", becomes
        // the first value.
        m_pos = afterTag;
        return values(&out->values, 0, /*closing=*/0);
    }

    qsizetype position() const { return m_pos; }

private:
    // Records the reason only when the caller passed somewhere to put it.
    Step fail(const QString& why)
    {
        if (m_error)
            *m_error = why;
        return Step::Error;
    }

    bool lineTooLong() const { return m_lineBytes > m_limits.lineBytes; }

    // Done when at least `bytes` more bytes exist from m_pos onward.
    Step need(qsizetype bytes) const { return m_pos + bytes <= m_data.size() ? Step::Done : Step::NeedMore; }

    // Up to a blank or a line end: a tag or a status word.
    Step word(QByteArray* out)
    {
        // Stops before a blank or line end without consuming it; running out of buffer is
        // NeedMore, since the word may go on in bytes not yet received.
        const qsizetype from = m_pos;
        while (true) {
            if (m_pos >= m_data.size())
                return Step::NeedMore;
            const char c = m_data.at(m_pos);
            if (c == ' ' || c == '\r' || c == '\n')
                break;
            ++m_pos;
            if (++m_lineBytes > m_limits.lineBytes)
                return fail(QStringLiteral("a response line longer than %1 bytes").arg(m_limits.lineBytes));
        }
        *out = m_data.mid(from, m_pos - from);
        return Step::Done;
    }

    Step space()
    {
        if (need(1) != Step::Done)
            return Step::NeedMore;
        if (m_data.at(m_pos) != ' ')
            return fail(QStringLiteral("a blank was expected after the tag"));
        ++m_pos;
        return Step::Done;
    }

    // A lone CR as the last buffered byte waits for one more byte instead of failing.
    Step lineEnd()
    {
        if (need(1) != Step::Done)
            return Step::NeedMore;
        if (m_data.at(m_pos) == '\n') { // a bare LF, as some servers send
            ++m_pos;
            return Step::Done;
        }
        if (need(2) != Step::Done)
            return Step::NeedMore;
        if (m_data.at(m_pos) != '\r' || m_data.at(m_pos + 1) != '\n')
            return fail(QStringLiteral("a line end was expected"));
        m_pos += 2;
        return Step::Done;
    }

    // With no LF yet, more than lineBytes still waiting fails at once, so a server that never ends
    // its line cannot grow the buffer without bound.
    Step restOfLine(QByteArray* out)
    {
        const qsizetype end = m_data.indexOf('\n', m_pos);
        if (end < 0) {
            if (m_data.size() - m_pos > m_limits.lineBytes)
                return fail(QStringLiteral("a response line longer than %1 bytes").arg(m_limits.lineBytes));
            return Step::NeedMore;
        }
        if (end - m_pos > m_limits.lineBytes)
            return fail(QStringLiteral("a response line longer than %1 bytes").arg(m_limits.lineBytes));
        qsizetype stop = end;
        // "done\r\n" gives "done": the CR is dropped and m_pos moves past the LF.
        if (stop > m_pos && m_data.at(stop - 1) == '\r')
            --stop;
        *out = m_data.mid(m_pos, stop - m_pos);
        m_pos = end + 1;
        return Step::Done;
    }

    // Values up to the closing parenthesis (closing ')') or the line end (0).
    Step values(QList<ImapValue>* out, int depth, char closing)
    {
        if (depth > m_limits.depth)
            return fail(QStringLiteral("lists nested deeper than %1").arg(m_limits.depth));
        while (true) {
            if (need(1) != Step::Done)
                return Step::NeedMore;
            const char c = m_data.at(m_pos);
            if (c == ' ') {
                ++m_pos;
                continue;
            }
            if (closing == ')' && c == ')') {
                ++m_pos;
                return Step::Done;
            }
            if (c == '\r' || c == '\n') {
                if (closing == ')')
                    return fail(QStringLiteral("a list was not closed"));
                return lineEnd();
            }
            if (c == ')')
                return fail(QStringLiteral("a list was closed that was not opened"));
            ImapValue value;
            const Step s = one(&value, depth);
            if (s != Step::Done)
                return s;
            out->append(std::move(value));
            if (lineTooLong())
                return fail(QStringLiteral("a response line longer than %1 bytes").arg(m_limits.lineBytes));
        }
    }

    // m_pos is in range here because values checked need(1) before calling.
    Step one(ImapValue* out, int depth)
    {
        const char c = m_data.at(m_pos);
        if (c == '(') {
            ++m_pos;
            out->kind = ImapValue::Kind::List;
            return values(&out->items, depth + 1, ')');
        }
        if (c == '"')
            return quoted(out);
        if (c == '{')
            return literal(out);
        return atom(out);
    }

    // A backslash takes the next byte as it is: the quoted "a\"b" yields a"b.
    Step quoted(ImapValue* out)
    {
        ++m_pos;
        QByteArray text;
        while (true) {
            if (need(1) != Step::Done)
                return Step::NeedMore;
            char c = m_data.at(m_pos++);
            ++m_lineBytes;
            if (c == '"')
                break;
            if (c == '\r' || c == '\n')
                return fail(QStringLiteral("a quoted string ran into the line end"));
            if (c == '\\') {
                if (need(1) != Step::Done)
                    return Step::NeedMore;
                c = m_data.at(m_pos++);
            }
            text.append(c);
            if (lineTooLong())
                return fail(QStringLiteral("a response line longer than %1 bytes").arg(m_limits.lineBytes));
        }
        out->kind = ImapValue::Kind::String;
        out->text = text;
        return Step::Done;
    }

    // "{5}\r\nhello" and the non-synchronising "{5+}\r\nhello" both yield "hello". Literal bytes
    // are not counted against lineBytes, so a message up to literalBytes passes. When the body has
    // not all arrived, the whole response is parsed again later from its start.
    Step literal(ImapValue* out)
    {
        const qsizetype close = m_data.indexOf('}', m_pos);
        if (close < 0)
            return m_data.size() - m_pos > 24 ? fail(QStringLiteral("a literal's size is not closed")) : Step::NeedMore;
        QByteArray digits = m_data.mid(m_pos + 1, close - m_pos - 1);
        if (digits.endsWith('+')) // a non-synchronising literal (LITERAL+)
            digits.chop(1);
        bool ok = false;
        const qlonglong size = digits.toLongLong(&ok);
        // The size's digits are limited to 12, and a sign or non-digit fails toLongLong's check.
        if (!ok || size < 0 || digits.size() > 12)
            return fail(QStringLiteral("a literal's size is not a number"));
        if (size > m_limits.literalBytes)
            return fail(QStringLiteral("a literal of %1 bytes, more than %2").arg(size).arg(m_limits.literalBytes));
        m_pos = close + 1;
        const Step s = lineEnd();
        if (s != Step::Done)
            return s;
        if (need(size) != Step::Done)
            return Step::NeedMore;
        out->kind = ImapValue::Kind::String;
        out->text = m_data.mid(m_pos, size);
        m_pos += size;
        return Step::Done;
    }

    // An atom or a number; a bracket inside it ("BODY[HEADER.FIELDS (A)]",
    // "[UIDVALIDITY 5]") runs to its closing bracket whatever it holds.
    Step atom(ImapValue* out)
    {
        const qsizetype from = m_pos;
        int brackets = 0;
        while (true) {
            if (need(1) != Step::Done)
                return Step::NeedMore;
            const char c = m_data.at(m_pos);
            if (c == '\r' || c == '\n') {
                if (brackets > 0)
                    return fail(QStringLiteral("a bracket was not closed"));
                break;
            }
            if (brackets == 0 && (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{'))
                break;
            if (c == '[')
                ++brackets;
            else if (c == ']' && brackets > 0)
                --brackets;
            ++m_pos;
            if (++m_lineBytes > m_limits.lineBytes)
                return fail(QStringLiteral("a response line longer than %1 bytes").arg(m_limits.lineBytes));
        }
        if (m_pos == from)
            return fail(QStringLiteral("an empty value"));
        out->text = m_data.mid(from, m_pos - from);
        // "nil" in any case becomes Kind::Nil with empty text; a quoted "NIL" stays a string,
        // since it never reaches here.
        out->kind = out->text.compare("NIL", Qt::CaseInsensitive) == 0 ? ImapValue::Kind::Nil : ImapValue::Kind::Atom;
        if (out->kind == ImapValue::Kind::Nil)
            out->text.clear();
        return Step::Done;
    }

    const QByteArray& m_data;
    qsizetype m_pos;
    const ImapResponseReader::Limits& m_limits;
    // Bytes of this response outside literals and status text, checked against lineBytes.
    qsizetype m_lineBytes = 0;
    QString* m_error = nullptr;
};

} // namespace

// With m_start 600 in a 1000-byte buffer, the first 600 bytes are dropped and m_start becomes 0
// before appending; with m_start 400 nothing moves.
void ImapResponseReader::feed(const QByteArray& bytes)
{
    // What was taken already goes when it is most of the buffer.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

ImapResponseReader::State ImapResponseReader::next(ImapResponse* response, QString* error)
{
    // Nothing unconsumed: no Parser is built.
    if (m_start >= m_buffer.size())
        return State::NeedMore;
    ImapResponse parsed;
    QString why;
    Parser parser(m_buffer, m_start, m_limits);
    switch (parser.response(&parsed, &why)) {
    case Step::NeedMore:
        return State::NeedMore;
    case Step::Error:
        if (error)
            *error = why;
        return State::Error;
    case Step::Done:
        break;
    }
    // m_start advances only on Done; on Error it stays put, so a later next parses the same bytes
    // again.
    m_start = parser.position();
    *response = std::move(parsed);
    return State::Complete;
}
