#pragma once

#include <QString>

#include <functional>
#include <memory>

class MimeMessage;
struct MimePart;

// The bytes behind the two attachment lists of the message on display, and
// how an item is written to a file. List I holds the message's own
// attachments (of a mail, or of an Outlook message through its reader);
// list II the attachments of a decrypted message or, failing that, the
// files a TNEF extraction unpacked.
class AttachmentItems
{
public:
    enum class List { I, II };

    struct WriteResult
    {
        enum class Status {
            Written,
            NotFound, // no item of that name (or its reader has said why)
            Refused,  // nothing written, for a reason the user is told
            Failed    // the write failed; message says why
        };
        Status status = Status::Written;
        QString message; // what the user is told; empty when nothing is to be said

        bool ok() const { return status == Status::Written; }
    };

    // Writes an attachment of the Outlook message on display; says itself
    // what failed.
    using OutlookWriter = std::function<bool(const QString& caption, const QString& path)>;

    // Where a TNEF extraction puts the files it unpacks.
    void setUnpackedFolder(const QString& folder) { m_unpackedFolder = folder; }

    // A mail on display: list I comes from it.
    void showMail(std::shared_ptr<const MimeMessage> message);
    // An Outlook message on display: list I is written through its reader.
    void showOutlook(OutlookWriter writer);
    void setDecrypted(std::shared_ptr<const MimeMessage> message) { m_decrypted = std::move(message); }
    const MimeMessage* decrypted() const { return m_decrypted.get(); }
    // Whether list I is an Outlook message's.
    bool showsOutlook() const { return bool(m_outlook); }
    void clear();

    // Writes the item with this caption to path, replacing a file there,
    // except that a file a TNEF extraction unpacked never replaces one.
    WriteResult write(List list, const QString& caption, const QString& path) const;
    // The file an item can be opened from where it lies (a list II file
    // that was unpacked); empty when it must be written out first.
    QString fileInPlace(List list, const QString& caption) const;

private:
    struct List2Item
    {
        const MimePart* part = nullptr; // of the decrypted message
        QString unpacked;               // else: the unpacked file's path
    };
    List2Item list2Item(const QString& caption) const;

    QString m_unpackedFolder;
    std::shared_ptr<const MimeMessage> m_mail;
    OutlookWriter m_outlook;
    std::shared_ptr<const MimeMessage> m_decrypted;
};
