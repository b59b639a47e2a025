/*
 * Holds one message from its bytes to its index fields. read loads a file and passes the bytes to
 * fromBytes, which parses them as MIME, while fromOutlook takes fields and text already derived
 * from an Outlook message. Both then call completeKey, which fills a blank Message-ID with a key
 * hashed from the kept bytes and a missing date from the fallback date. For a parsed mail, walk
 * later sets the body, MDatType, TNEF flag and left-out count. field and setField reach the eight
 * index fields through one pointer table and keep m_date in step with Message_Date.
 */
#include "reading/DisplayedMessage.h"

#include "reading/DerivedKey.h"
#include "reading/MimeMessage.h"
#include "reading/ReadingTexts.h"
#include "reading/msg/MsgDisplay.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The field's member, const or not as the fields are.
template <typename Fields> auto fieldSlot(Fields& f, DisplayedMessage::Field which) -> decltype(&f.Message_ID)
{
    // The pointers follow the order of the Field enum, so an enum value indexes them directly. A
    // new field needs its member added here at the matching position.
    decltype(&f.Message_ID) slots[DisplayedMessage::FieldCount]
        = {&f.Message_ID,     &f.Message_Date, &f.Account_Key,     &f.Sender_Name,
           &f.Sender_Address, &f.Recieve_Name, &f.Recieve_Address, &f.Message_Subject};
    // Any value outside 0..FieldCount-1, including FieldCount itself, gives null, which field and
    // setField treat as no field.
    return which >= 0 && which < DisplayedMessage::FieldCount ? slots[which] : nullptr;
}

} // namespace

DisplayedMessage::~DisplayedMessage() = default;

std::unique_ptr<DisplayedMessage> DisplayedMessage::read(const QString& path, const QStringList& accountRows,
                                                         QString* error, const QString& storedName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = ReadingTexts::kFileUnreadable.arg(path, file.errorString());
        return nullptr;
    }
    // A non-empty storedName wins over the file's own name. The file's modification time becomes
    // the fallback date, so a message without a date of its own still gets one.
    return fromBytes(file.readAll(), storedName.isEmpty() ? QFileInfo(path).fileName() : storedName, accountRows, error,
                     QFileInfo(file).lastModified());
}

std::unique_ptr<DisplayedMessage> DisplayedMessage::fromBytes(const QByteArray& bytes, const QString& storedName,
                                                              const QStringList& accountRows, QString* error,
                                                              const QDateTime& fallbackDate)
{
    if (bytes.isEmpty()) {
        if (error)
            *error = ReadingTexts::kEmptyFile.arg(storedName);
        return nullptr;
    }
    QString parseError;
    std::unique_ptr<MimeMessage> parsed = MimeMessage::parse(bytes, &parseError);
    if (!parsed) {
        if (error)
            *error = ReadingTexts::kNotAMessageBecause.arg(storedName, parseError);
        return nullptr;
    }
    std::unique_ptr<DisplayedMessage> shown(new DisplayedMessage);
    // m_bytes must be set before completeKey runs, because completeKey hashes it when the
    // Message-ID is blank.
    shown->m_bytes = bytes;
    shown->m_fileName = storedName.trimmed();
    shown->m_fields = deriveIndexFields(*parsed, accountRows);
    // The key is the date as the field shows it (to the second), so that
    // registering the shown message and re-registering it after an edit of
    // another field give the same key.
    shown->m_date = MessageFields::parseMessageDate(shown->m_fields.Message_Date);
    shown->completeKey(fallbackDate);
    // Moved in last, which turns the unique ownership into the shared pointer that sharedParsed
    // hands out.
    shown->m_parsed = std::move(parsed);
    return shown;
}

std::unique_ptr<DisplayedMessage> DisplayedMessage::fromOutlook(const QByteArray& bytes, const QString& storedName,
                                                                const MsgDisplayResult& result,
                                                                const QDateTime& fallbackDate)
{
    std::unique_ptr<DisplayedMessage> shown(new DisplayedMessage);
    shown->m_bytes = bytes;
    shown->m_fileName = storedName.trimmed();
    shown->m_fields = result.fields;
    shown->m_date = result.date;
    // No MIME message is kept here, so m_parsed stays null: walk returns true at once, and
    // parsed() must not be called.
    shown->completeKey(fallbackDate);
    shown->m_body = result.text;
    shown->m_MDatType = result.MDatType;
    return shown;
}

// Every message can be registered: its bytes give a key when it has no
// Message-ID, and where it came from gives a date when it has none.
void DisplayedMessage::completeKey(const QDateTime& fallbackDate)
{
    // A Message-ID made only of blanks counts as missing.
    if (m_fields.Message_ID.trimmed().isEmpty())
        m_fields.Message_ID = DerivedKey::forBytes(m_bytes);
    if (!m_date.isValid() && fallbackDate.isValid()) {
        // The fallback is written into the field and then parsed back, so m_date holds only what
        // the field shows, to the second, just as a date read from the message would.
        m_fields.Message_Date = MessageFields::formatMessageDate(fallbackDate.toLocalTime());
        m_date = MessageFields::parseMessageDate(m_fields.Message_Date);
        // Set only when the written field reads back as a valid date.
        m_dateFromOutside = m_date.isValid();
    }
}

bool DisplayedMessage::keyDerived() const
{
    return DerivedKey::isDerived(m_fields.Message_ID);
}

bool DisplayedMessage::walk(DisplaySink& sink)
{
    // An Outlook message has nothing to walk; its body and MDatType were already set by
    // fromOutlook.
    if (!m_parsed)
        return true;
    const DisplayOutcome outcome = walkMessage(*m_parsed, sink);
    m_MDatType = outcome.MDatType;
    m_TnefFlg = outcome.TnefFlg;
    m_body = outcome.text;
    m_attachmentsLeftOut = outcome.attachmentsLeftOut;
    // endedEarly means a hook stopped the walk, so the message is incomplete.
    return !outcome.endedEarly;
}

QString DisplayedMessage::field(Field which) const
{
    const QString* slot = fieldSlot(m_fields, which);
    return slot ? *slot : QString();
}

void DisplayedMessage::setField(Field which, const QString& text)
{
    QString* slot = fieldSlot(m_fields, which);
    // An out-of-range field is ignored.
    if (!slot)
        return;
    *slot = text;
    // Editing the date reparses it. Because the user now chose the date, it no longer counts as
    // coming from outside.
    if (which == MessageDate) {
        m_date = MessageFields::parseMessageDate(text);
        m_dateFromOutside = false;
    }
}
