#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A value in an IMAP server's response: an atom (also a number, or a
// bracketed part such as "BODY[]"), a string (quoted, or a literal taken
// whole), a parenthesised list, or NIL.
struct ImapValue
{
    enum class Kind { Atom, String, List, Nil };
    Kind kind = Kind::Nil;
    QByteArray text;
    QList<ImapValue> items;

    bool isAtom(const char* atom) const;
    bool isText() const { return kind == Kind::Atom || kind == Kind::String; }
};

// One response: its tag ("*", "+" or the command's tag) and then either
// the values of a data response ("* LIST ...", "* 3 FETCH (...)") or, for
// a status response (OK, NO, BAD, BYE, PREAUTH) and a continuation, its
// status word and the rest of its line as the server wrote it.
struct ImapResponse
{
    QByteArray tag;
    QByteArray status;     // OK, NO, BAD, BYE, PREAUTH; empty for data
    QByteArray statusText; // the status line after the status word
    QList<ImapValue> values;

    bool isTagged() const { return tag != "*" && tag != "+"; }
    bool isContinuation() const { return tag == "+"; }
};

// Cuts the bytes a server sends into responses, a literal ({N} and N bytes)
// taken whole wherever it stands. Written by hand: libcurl, which carries
// the connection's commands elsewhere in this program, hands a custom
// command's untagged lines on but drops their literals, so a batched
// UID FETCH cannot be read through it. Every size is bounded; bytes that
// are no response end the reading with the reason.
class ImapResponseReader
{
public:
    struct Limits
    {
        qsizetype lineBytes = 1 << 20;      // a response's text outside its literals
        qsizetype literalBytes = 256 << 20; // one literal: a message
        int depth = 64;                     // nested lists
    };

    ImapResponseReader() = default;
    explicit ImapResponseReader(Limits limits)
        : m_limits(limits)
    { }

    void feed(const QByteArray& bytes);

    enum class State { Complete, NeedMore, Error };
    // The next whole response, when the bytes fed hold one.
    State next(ImapResponse* response, QString* error);

    // Bytes fed but not yet taken as responses.
    qsizetype pending() const { return m_buffer.size() - m_start; }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0;
    Limits m_limits;
};
