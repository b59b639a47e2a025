#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct _GMimeObject;

// One part of a message, in document order with nested multiparts flattened.
struct MimePart
{
    int index = 0;             // position among all flattened parts
    bool isAttachment = false; // otherwise a text part
    QString contentType;       // "type/subtype; param=value ..." as written
    QString fileName;          // empty when the part names none
    QString description;       // Content-Description
    QString contentId;         // Content-ID without its angle brackets: what "cid:" URLs name
    QString text;              // text parts: decoded and converted, lines joined by LF
    int alternative = 0;       // 1, 2, ...: a branch of that multipart/alternative; 0 none

    bool typeContains(const QString& text) const { return contentType.contains(text, Qt::CaseInsensitive); }
    QStringList bodyLines() const { return text.isEmpty() ? QStringList() : text.split(u'\n'); }
};

struct Mailbox
{
    QString name; // decoded display name
    QString address;
};

// A parsed Internet message: the operations the display and registration
// need, over GMime. Text is decoded here (transfer encoding, character
// set, encoded words) with the mending that GMime 3.2 lacks; GMime's own
// warnings are never shown.
class MimeMessage
{
public:
    ~MimeMessage();
    MimeMessage(const MimeMessage&) = delete;
    MimeMessage& operator=(const MimeMessage&) = delete;

    // Null with an error text when the bytes cannot be read as a message at all.
    static std::unique_ptr<MimeMessage> parse(const QByteArray& bytes, QString* error = nullptr);
    static std::unique_ptr<MimeMessage> parseFile(const QString& path, QString* error = nullptr);

    // The raw (not decoded) value of the first header of that name, unfolded;
    // a null string when there is none.
    QString header(const QString& name) const;
    QByteArray rawHeader(const QString& name) const;
    // Every header of that name among the message's own, in order, unfolded.
    QList<QByteArray> rawHeaders(const QString& name) const;
    int headerCount() const;
    // The whole header block as text.
    QString headerBlock() const;

    std::optional<Mailbox> firstFrom() const;
    // The first mailbox of an address header (From, To), its display name
    // decoded; none when the header holds no mailbox.
    std::optional<Mailbox> firstMailbox(const QString& headerName) const;
    QString subject() const;
    // The Date header converted to local time; invalid when absent or unreadable.
    QDateTime date() const;
    // The date of the newest Received header (the first that has one), in
    // local time; invalid when none has one.
    QDateTime receivedDate() const;

    // A top-level multipart with parts: the parts walk. Otherwise the
    // single body, which parts() holds when it is no text.
    bool hasParts() const;
    const QList<MimePart>& parts() const { return m_parts; }
    // The single body's type: text/plain where none is declared, GMime
    // rejects the one declared, or a multipart has no parts.
    QString topContentType() const;
    // The single body's text, lines joined by LF, and its lines.
    QString bodyText() const;
    QStringList bodyLines() const;

    // The decoded content of an attachment part.
    QByteArray attachmentContent(const MimePart& part) const;
    // The part a "cid:" URL of the HTML names (an inline picture); null
    // when the message has none of that Content-ID.
    const MimePart* partWithContentId(const QString& contentId) const;
    bool saveAttachment(const MimePart& part, const QString& path, QString* error = nullptr) const;

private:
    struct Private;
    explicit MimeMessage(std::unique_ptr<Private> d);
    void collectParts();
    void collectSinglePart(_GMimeObject* top);

    std::unique_ptr<Private> d;
    QList<MimePart> m_parts;
};
