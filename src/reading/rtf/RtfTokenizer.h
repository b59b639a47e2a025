#pragma once

#include <QByteArray>
#include <QList>

// RTF read as a stream of tokens, for the readers that make text or HTML
// of it (an Outlook message's RTF body, the bulk sender's body file). The
// rules every reader must get the same are kept here: control words and
// their parameters, the \'hh bytes, \uN with the fallback characters \ucN
// says to skip, the characters named by control symbols and words, and
// how deep groups may nest.
//
// Written by hand: no Debian library reads RTF. Never fails on damaged
// input: a cut-off escape is dropped, a stray closing brace ignored.
class RtfTokenizer
{
public:
    // Groups nest at most this deep; braces deeper down are dropped, so
    // their content belongs to the deepest group and a reader's stack of
    // group states stays bounded whatever the input.
    static constexpr int kMaxDepth = 256;
    // A control word is at most this long; longer runs of letters go on
    // as text.
    static constexpr int kMaxWordLength = 32;
    // \ucN is bounded: a huge N would swallow the rest of the document.
    static constexpr int kMaxFallback = 16;

    struct Token
    {
        enum class Kind {
            End,        // no more input
            GroupStart, // {
            GroupEnd,   // }
            Word,       // a control word other than \u and \uc
            Byte,       // a byte of text in the current code page: plain, \'hh, \\, \{ or \}
            Character   // a UTF-16 unit: \uN, or a character a control symbol or word names
        };
        Kind kind = Kind::End;
        QByteArray word;
        bool hasParameter = false;
        int parameter = 0;
        bool starred = false;      // the word came after \* (an optional destination)
        bool firstInGroup = false; // the word opens its group (a destination)
        char byte = 0;
        char16_t unit = 0;
    };

    explicit RtfTokenizer(const QByteArray& rtf);

    Token next();
    // Groups open at the last token returned, within kMaxDepth.
    int depth() const { return int(m_fallbackCounts.size()) - 1; }

private:
    Token control();
    Token controlWord();
    Token unicode(int parameter);
    Token symbol(char c);
    // Whether a token that stands for one character is the fallback of a
    // \uN, and so skipped.
    bool skipsFallback();

    const QByteArray& m_rtf;
    qsizetype m_at = 0;
    QList<int> m_fallbackCounts; // \ucN of each open group, the document's first
    int m_overflow = 0;          // groups opened beyond kMaxDepth, still open
    int m_skip = 0;              // fallback characters still to skip
    bool m_starred = false;
    bool m_groupJustOpened = false;
};
