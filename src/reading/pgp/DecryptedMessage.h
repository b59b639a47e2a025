#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class MimeMessage;

// What GnuPG wrote, read as the display shows it.
namespace DecryptedMessage {

// One item of list II: a part's file name and the icon type it shows.
struct Listing
{
    QString caption;
    QString iconType; // "dat" (no dot) for a name holding "OpenPGP_signature"
};

// One thing the show rule does, in the order of the parts.
struct Step
{
    enum Kind { Attachment, Html, Text } kind;
    QString value;    // the caption, the HTML or the text
    QString iconType; // attachments
};

struct Shown
{
    QList<Step> steps;
    std::shared_ptr<const MimeMessage> message; // null when the output is not a message
    QList<Listing> attachments;                 // list II, in order
    bool hasHtml = false;
    QString html; // the first text part shown, when it is HTML
    QString text; // or its text: the text part, or the fallback decoding
};

// The show rule: the attachments listed, and of the text parts only the
// first (HTML to the web view, plain text to the text pane). A message
// without parts is read by the fallback decoding.
Shown show(const QByteArray& plaintext, const QString& delimiter);

// What is saved as text: the first text/plain part (HTML ignored), or the
// fallback decoding of a message without parts.
QString savedText(const MimeMessage& message, const QString& delimiter);

// A decrypted message the parser did not split: the section between the
// first two lines holding the delimiter, Base64-decoded when it says
// "base64"; otherwise every body line.
QStringList fallbackDecode(const QStringList& bodyLines, const QString& delimiter);

Listing listingFor(const QString& fileName);

} // namespace DecryptedMessage
