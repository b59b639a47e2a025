#include "reading/rtf/RtfTokenizer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

namespace {

bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c));
}

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Control words that stand for one character.
char16_t namedCharacter(const QByteArray& word)
{
    static const struct
    {
        const char* word;
        char16_t unit;
    } kNamed[] = {{"emdash", 0x2014},    {"endash", 0x2013},    {"lquote", 0x2018}, {"rquote", 0x2019},
                  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"bullet", 0x2022}};
    for (const auto& named : kNamed) {
        if (word == named.word)
            return named.unit;
    }
    return 0;
}

RtfTokenizer::Token character(char16_t unit)
{
    RtfTokenizer::Token token;
    token.kind = RtfTokenizer::Token::Kind::Character;
    token.unit = unit;
    return token;
}

RtfTokenizer::Token byteToken(char byte)
{
    RtfTokenizer::Token token;
    token.kind = RtfTokenizer::Token::Kind::Byte;
    token.byte = byte;
    return token;
}

} // namespace

RtfTokenizer::RtfTokenizer(const QByteArray& rtf)
    : m_rtf(rtf)
    , m_fallbackCounts{1}
{ }

bool RtfTokenizer::skipsFallback()
{
    m_groupJustOpened = false;
    m_starred = false;
    if (m_skip == 0)
        return false;
    --m_skip;
    return true;
}

RtfTokenizer::Token RtfTokenizer::next()
{
    while (m_at < m_rtf.size()) {
        const char c = m_rtf.at(m_at++);
        if (c == '{' || c == '}') {
            // A group boundary ends the fallback of a \uN.
            m_skip = 0;
            m_starred = false;
            Token token;
            if (c == '{') {
                if (depth() >= kMaxDepth) {
                    ++m_overflow;
                    continue;
                }
                m_fallbackCounts.append(m_fallbackCounts.last());
                m_groupJustOpened = true;
                token.kind = Token::Kind::GroupStart;
                return token;
            }
            m_groupJustOpened = false;
            if (m_overflow > 0) {
                --m_overflow;
                continue;
            }
            if (depth() == 0)
                continue; // a stray closing brace
            m_fallbackCounts.removeLast();
            token.kind = Token::Kind::GroupEnd;
            return token;
        }
        if (c == '\r' || c == '\n')
            continue; // line breaks in the file are not text
        if (c == '\\') {
            const Token token = control();
            if (token.kind != Token::Kind::End)
                return token;
            continue;
        }
        if (!skipsFallback())
            return byteToken(c);
    }
    return {};
}

// After a backslash: a token, or End for one that yields nothing (then the
// caller reads on).
RtfTokenizer::Token RtfTokenizer::control()
{
    if (m_at >= m_rtf.size())
        return {};
    const char c = m_rtf.at(m_at);
    if (isLetter(c))
        return controlWord();
    ++m_at;
    if (c == '*') {
        m_starred = true;
        return {};
    }
    if (c == '\'') {
        // Two hex digits; a cut-off or damaged escape is dropped whole.
        const int high = m_at < m_rtf.size() ? hexValue(m_rtf.at(m_at)) : -1;
        const int low = m_at + 1 < m_rtf.size() ? hexValue(m_rtf.at(m_at + 1)) : -1;
        m_at = std::min(m_at + 2, m_rtf.size());
        if (high < 0 || low < 0 || skipsFallback())
            return {};
        return byteToken(char(high * 16 + low));
    }
    return symbol(c);
}

RtfTokenizer::Token RtfTokenizer::symbol(char c)
{
    if (c == '\r' || c == '\n') {
        // A backslash ending a line is a paragraph mark.
        Token token;
        token.kind = Token::Kind::Word;
        token.word = "par";
        m_skip = 0;
        m_groupJustOpened = m_starred = false;
        return token;
    }
    if (skipsFallback())
        return {};
    switch (c) {
    case '\\':
    case '{':
    case '}':
        return byteToken(c);
    case '~':
        return character(0x00A0); // a non-breaking space
    case '_':
        return character(0x2011); // a non-breaking hyphen
    default:
        return {}; // \- (an optional hyphen), index and formula symbols
    }
}

RtfTokenizer::Token RtfTokenizer::controlWord()
{
    const qsizetype start = m_at;
    while (m_at < m_rtf.size() && isLetter(m_rtf.at(m_at)) && m_at - start < kMaxWordLength)
        ++m_at;
    Token token;
    token.kind = Token::Kind::Word;
    token.word = m_rtf.mid(start, m_at - start);
    bool negative = false;
    if (m_at < m_rtf.size() && m_rtf.at(m_at) == '-') {
        negative = true;
        ++m_at;
    }
    long long value = 0;
    int digits = 0;
    while (m_at < m_rtf.size() && isDigit(m_rtf.at(m_at))) {
        // Every digit belongs to the word; beyond ten the value is clamped.
        if (digits++ < 11)
            value = value * 10 + (m_rtf.at(m_at) - '0');
        ++m_at;
    }
    token.hasParameter = digits > 0;
    token.parameter = int(std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX));
    if (m_at < m_rtf.size() && m_rtf.at(m_at) == ' ')
        ++m_at; // the blank that ends a word is part of it

    token.starred = std::exchange(m_starred, false);
    token.firstInGroup = std::exchange(m_groupJustOpened, false);
    // A control word ends the fallback of a \uN: a writer that gave fewer
    // fallback characters than it declared must not lose a \par to it.
    m_skip = 0;
    if (token.word == "uc") {
        if (token.hasParameter)
            m_fallbackCounts.last() = std::clamp(token.parameter, 0, kMaxFallback);
        return {};
    }
    if (token.word == "u" && token.hasParameter)
        return unicode(token.parameter);
    if (const char16_t named = namedCharacter(token.word))
        return character(named);
    return token;
}

RtfTokenizer::Token RtfTokenizer::unicode(int parameter)
{
    // Signed 16-bit in the file: negative numbers are the units above 0x7FFF.
    const bool inRange = parameter >= -32768 && parameter <= 65535;
    const char16_t unit = inRange ? char16_t(parameter < 0 ? parameter + 65536 : parameter) : char16_t(0xFFFD);
    m_skip = m_fallbackCounts.last();
    return character(unit);
}
