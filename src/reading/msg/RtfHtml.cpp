#include "reading/msg/RtfHtml.h"

#include "reading/msg/MapiProperties.h"

#include <QList>

namespace RtfHtml {

namespace {

// What a group inherits and may change.
struct GroupState
{
    bool skip = false;    // a destination whose text is not HTML
    bool htmlrtf = false; // between \htmlrtf and \htmlrtf0: RTF-only text
    bool htmltag = false; // inside {\*\htmltag...}
    int unicodeSkip = 1;  // \ucN: characters to skip after \u
};

class Reader
{
public:
    explicit Reader(const QByteArray& rtf)
        : m_rtf(rtf)
    { }

    std::optional<QString> run();

private:
    void emitText(const QString& text);
    void emitByte(char byte);
    void flushBytes();
    bool visible() const { return !m_state.skip && !m_state.htmlrtf; }
    void controlWord(const QByteArray& word, bool hasParameter, int parameter, bool starred);

    const QByteArray& m_rtf;
    qsizetype m_at = 0;
    GroupState m_state;
    QList<GroupState> m_stack;
    QString m_out;
    QByteArray m_pending; // \'hh bytes waiting for their code page
    int m_codePage = 1252;
    bool m_fromHtml = false;
    int m_skipChars = 0; // the fallback characters after \uN
    bool m_destinationNext = false;
};

void Reader::flushBytes()
{
    if (m_pending.isEmpty())
        return;
    m_out += decodeCodePage(m_pending, m_codePage);
    m_pending.clear();
}

void Reader::emitText(const QString& text)
{
    if (!visible())
        return;
    flushBytes();
    m_out += text;
}

void Reader::emitByte(char byte)
{
    if (!visible())
        return;
    m_pending += byte;
}

void Reader::controlWord(const QByteArray& word, bool hasParameter, int parameter, bool starred)
{
    const bool groupStart = m_destinationNext;
    m_destinationNext = false;
    if (word == "fromhtml") {
        m_fromHtml = true;
    } else if (word == "ansicpg" && hasParameter) {
        flushBytes();
        m_codePage = parameter;
    } else if (word == "htmlrtf") {
        m_state.htmlrtf = !hasParameter || parameter != 0;
    } else if (word == "htmltag") {
        m_state.htmltag = true;
        m_state.skip = false;
    } else if (word == "mhtmltag") {
        m_state.skip = true; // the MHTML form of a tag follows in an \htmltag of its own
    } else if (word == "par" || word == "line") {
        emitText(QStringLiteral("\r\n"));
    } else if (word == "tab") {
        emitText(QStringLiteral("\t"));
    } else if (word == "lquote") {
        emitText(QStringLiteral("\u2018"));
    } else if (word == "rquote") {
        emitText(QStringLiteral("\u2019"));
    } else if (word == "ldblquote") {
        emitText(QStringLiteral("\u201C"));
    } else if (word == "rdblquote") {
        emitText(QStringLiteral("\u201D"));
    } else if (word == "bullet") {
        emitText(QStringLiteral("\u2022"));
    } else if (word == "endash") {
        emitText(QStringLiteral("\u2013"));
    } else if (word == "emdash") {
        emitText(QStringLiteral("\u2014"));
    } else if (word == "uc" && hasParameter) {
        m_state.unicodeSkip = qMax(0, parameter);
    } else if (word == "u" && hasParameter) {
        const char16_t unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
        emitText(QString(QChar(unit)));
        m_skipChars = m_state.unicodeSkip;
    } else if (groupStart
               && (starred || word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info"
                   || word == "pict" || word == "header" || word == "footer")) {
        // A destination that holds no HTML text.
        m_state.skip = true;
    }
}

std::optional<QString> Reader::run()
{
    bool starred = false;
    while (m_at < m_rtf.size()) {
        const char c = m_rtf.at(m_at);
        if (c == '{') {
            ++m_at;
            m_stack.append(m_state);
            if (m_stack.size() > 1000)
                return std::nullopt; // deeper than any real document
            m_destinationNext = true;
            starred = false;
            continue;
        }
        if (c == '}') {
            ++m_at;
            flushBytes();
            if (m_stack.isEmpty())
                break;
            m_state = m_stack.takeLast();
            m_destinationNext = false;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++m_at;
            continue;
        }
        if (c != '\\') {
            ++m_at;
            m_destinationNext = false;
            if (m_skipChars > 0) {
                --m_skipChars;
                continue;
            }
            emitByte(c);
            continue;
        }
        // A control symbol or word.
        if (m_at + 1 >= m_rtf.size())
            break;
        const char next = m_rtf.at(m_at + 1);
        if (next == '\'') {
            const bool ok = m_at + 3 < m_rtf.size();
            bool hex = false;
            const int value = ok ? m_rtf.mid(m_at + 2, 2).toInt(&hex, 16) : 0;
            m_at += 4;
            m_destinationNext = false;
            if (m_skipChars > 0) {
                --m_skipChars;
                continue;
            }
            if (hex)
                emitByte(char(value));
            continue;
        }
        if (next == '*') {
            m_at += 2;
            starred = true;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            m_at += 2;
            m_destinationNext = false;
            if (next == '\\' || next == '{' || next == '}')
                emitByte(next);
            else if (next == '~')
                emitText(QStringLiteral("\u00A0"));
            else if (next == '\r' || next == '\n')
                emitText(QStringLiteral("\r\n"));
            continue;
        }
        qsizetype end = m_at + 1;
        while (end < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf.at(end))) && end - m_at < 40)
            ++end;
        const QByteArray word = m_rtf.mid(m_at + 1, end - m_at - 1);
        bool hasParameter = false;
        int parameter = 0;
        qsizetype digits = end;
        if (digits < m_rtf.size()
            && (m_rtf.at(digits) == '-' || std::isdigit(static_cast<unsigned char>(m_rtf.at(digits))))) {
            ++digits;
            while (digits < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf.at(digits)))
                   && digits - end < 10)
                ++digits;
            parameter = m_rtf.mid(end, digits - end).toInt(&hasParameter);
        }
        m_at = digits;
        if (m_at < m_rtf.size() && m_rtf.at(m_at) == ' ')
            ++m_at; // the delimiting blank belongs to the word
        if (m_skipChars > 0 && word != "u") {
            // A control word ends the fallback of \uN.
            m_skipChars = 0;
        }
        controlWord(word, hasParameter, parameter, starred);
        starred = false;
    }
    flushBytes();
    if (!m_fromHtml)
        return std::nullopt;
    return m_out;
}

} // namespace

std::optional<QString> deEncapsulate(const QByteArray& rtf)
{
    Reader reader(rtf);
    return reader.run();
}

} // namespace RtfHtml
