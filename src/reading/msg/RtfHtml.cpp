/*
 * Recovers HTML from RTF that encapsulates it. Reader walks the tokens of RtfTokenizer, saving the
 * group state on each opening brace and restoring it on the closing one, so \htmlrtf and skipped
 * destinations last only until their group closes. Text and characters reach the output only while
 * visible. \'hh bytes wait in m_pending and are decoded together in the current \ansicpg code
 * page. run returns the collected output only if a \fromhtml word appeared anywhere in the input.
 */
#include "reading/msg/RtfHtml.h"

#include "reading/CodePages.h"
#include "reading/rtf/RtfTokenizer.h"

#include <QList>

namespace RtfHtml {

namespace {

// What a group inherits and may change.
struct GroupState
{
    bool skip = false;    // a destination whose text is not HTML
    bool htmlrtf = false; // between \htmlrtf and \htmlrtf0: RTF-only text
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
    void controlWord(const RtfTokenizer::Token& token);

    const QByteArray& m_rtf;
    GroupState m_state;
    QList<GroupState> m_stack;
    QString m_out;
    QByteArray m_pending; // \'hh bytes waiting for their code page
    int m_codePage = 1252;
    bool m_fromHtml = false;
};

// A multibyte character spread over several \'hh escapes decodes as one, because the bytes are
// held until text, a code page change, a group end or the end of input forces them out.
void Reader::flushBytes()
{
    if (m_pending.isEmpty())
        return;
    m_out += CodePages::decode(m_pending, m_codePage);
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

void Reader::controlWord(const RtfTokenizer::Token& token)
{
    const QByteArray& word = token.word;
    // The order of this chain matters: htmltag and mhtmltag are matched before the
    // starred-destination test, so a {\*\htmltag ...} group is shown rather than skipped.
    if (word == "fromhtml") {
        m_fromHtml = true;
    } else if (word == "ansicpg" && token.hasParameter) {
        flushBytes();
        m_codePage = token.parameter;
    } else if (word == "htmlrtf") {
        // \htmlrtf and \htmlrtf1 turn hiding on, and \htmlrtf0 turns it off.
        m_state.htmlrtf = !token.hasParameter || token.parameter != 0;
    } else if (word == "htmltag") {
        m_state.skip = false;
    } else if (word == "mhtmltag") {
        m_state.skip = true; // the MHTML form of a tag follows in an \htmltag of its own
    } else if (word == "par" || word == "line") {
        emitText(QStringLiteral("\r\n"));
    } else if (word == "tab") {
        emitText(QStringLiteral("\t"));
    } else if (token.firstInGroup
               && (token.starred || word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info"
                   || word == "pict" || word == "header" || word == "footer")) {
        // A destination that holds no HTML text.
        m_state.skip = true;
    }
}

std::optional<QString> Reader::run()
{
    RtfTokenizer tokens(m_rtf);
    for (RtfTokenizer::Token token = tokens.next(); token.kind != RtfTokenizer::Token::Kind::End;
         token = tokens.next()) {
        switch (token.kind) {
        case RtfTokenizer::Token::Kind::GroupStart:
            m_stack.append(m_state);
            break;
        case RtfTokenizer::Token::Kind::GroupEnd:
            flushBytes();
            // A closing brace without a matching opening one keeps the current state instead of
            // failing.
            if (!m_stack.isEmpty())
                m_state = m_stack.takeLast();
            break;
        case RtfTokenizer::Token::Kind::Word:
            controlWord(token);
            break;
        case RtfTokenizer::Token::Kind::Byte:
            emitByte(token.byte);
            break;
        case RtfTokenizer::Token::Kind::Character:
            emitText(QString(QChar(token.unit)));
            break;
        case RtfTokenizer::Token::Kind::End:
            break;
        }
    }
    flushBytes();
    // Without \fromhtml the output is discarded, even when it holds text.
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
