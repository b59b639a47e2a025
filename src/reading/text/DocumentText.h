#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

// The words of one attached document, for the archive's search: plain and
// CSV text (by the part's charset, else as unlabelled mail text), HTML,
// RTF, PDF (poppler), Office Open XML and OpenDocument (the XML inside
// the zip, through libgsf). Bounded: the text is cut at a set length, a
// document too large or past its time is left at what was read, and
// damaged or encrypted documents give no text and say so. Never throws.
namespace DocumentText {

struct Limits
{
    qsizetype maxChars = 200 * 1024;             // text kept of one document
    qsizetype maxInputBytes = 40 * 1024 * 1024;  // larger documents are not read
    qsizetype maxMemberBytes = 32 * 1024 * 1024; // one file inside a zip, unpacked
    int maxMilliseconds = 5000;                  // reading one document
    // PDF and zip documents are read in a child process under limits of
    // time and memory; false: here (the child itself, the fuzz target).
    bool inChildProcess = true;
};

struct Result
{
    enum class Status { Read, NotText, Damaged, Encrypted, TooLarge, TimedOut };
    Status status = Status::NotText;
    QString text;
    bool cut = false; // the limit of characters or time ended the reading

    bool skipped() const
    {
        return status == Status::Damaged || status == Status::Encrypted || status == Status::TooLarge
            || status == Status::TimedOut;
    }
};

// name and contentType choose the reader, with the bytes' own signature
// (a PDF or a zip) taking precedence over a wrong label.
Result read(const QByteArray& bytes, const QString& name, const QString& contentType, const Limits& limits = {});

// Cuts the text to at most maxChars, never between the halves of a
// character; true when it was longer. Every reader and the message's
// limit cut through it.
bool cutToLimit(QString* text, qsizetype maxChars);

// The readers, for the tests and the fuzz target.
Result pdfText(const QByteArray& bytes, const Limits& limits);
Result zipDocumentText(const QByteArray& bytes, const Limits& limits);
QString htmlText(const QString& html);
QString rtfText(const QByteArray& rtf);

} // namespace DocumentText
