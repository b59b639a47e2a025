/*
 * Gathers the text of a message's attachments, from MIME or Outlook mail, into one Result of name
 * and text entries kept within the given limits. A Collector walks the attachments depth-first.
 * TNEF parts are unpacked to a scratch folder and each file in it is read. Attached mails and
 * embedded Outlook messages add their own text, then recurse with a "parent/" name prefix up to
 * maxNesting, and everything else goes through DocumentText. Every entry passes through add, which
 * counts characters against maxCharsPerMessage and sets cut when text is shortened or dropped,
 * while skipped counts attachments that could not be read.
 */
#include "reading/text/AttachmentText.h"

#include "reading/MimeMessage.h"
#include "reading/msg/OutlookMessage.h"
#include "reading/tnef/TnefExtraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace AttachmentText {

namespace {

class Collector
{
public:
    explicit Collector(const Limits& limits)
        : m_limits(limits)
    { }

    void message(const MimeMessage& message, const QString& prefix, int depth)
    {
        for (const MimePart& part : message.parts()) {
            // Once the collector is full, the remaining parts are passed over without being read.
            if (!part.isAttachment || full())
                continue;
            QString name = part.fileName.isEmpty() ? part.description : part.fileName;
            // The name falls back from file name to description to the bare content type, so
            // "application/pdf; name=x" gives "application/pdf".
            if (name.isEmpty())
                name = part.contentType.section(u';', 0, 0).trimmed();
            const QByteArray content = message.attachmentContent(part);
            if (TnefExtraction::isTnefPart(part)) {
                tnef(content, prefix + name);
            } else if (part.typeContains(QStringLiteral("message/rfc822")) && depth < m_limits.maxNesting) {
                attachedMail(content, prefix + name, depth);
            } else {
                document(content, prefix + name, part.contentType);
            }
        }
    }

    void outlook(const OutlookMessage& message, const QString& prefix, int depth)
    {
        for (const OutlookAttachment& attachment : message.attachments) {
            if (full())
                break;
            const QString name = prefix + attachment.caption();
            if (!attachment.embeddedMessage) {
                document(attachment.content, name, QString());
                continue;
            }
            const std::optional<OutlookMessage> inner = OutlookMessage::read(attachment.content);
            if (!inner || depth >= m_limits.maxNesting) {
                // Only an unreadable inner message counts as skipped; one that is too deep still
                // gets its empty entry.
                m_result.skipped += inner ? 0 : 1;
                add(name, QString());
                continue;
            }
            // The entry holds the subject, when there is one, and the body, and it comes before
            // the inner message's own attachments.
            add(name, inner->subject.value_or(QString()) + u'\n' + inner->body);
            outlook(*inner, name + u'/', depth + 1);
        }
    }

    // Moves the result out; the collector is not used afterwards.
    Result take() { return std::move(m_result); }

private:
    bool full() const
    {
        // m_chars counts names as well as texts, so many long names can fill the budget on their
        // own.
        return m_result.attachments.size() >= m_limits.maxAttachments || m_chars >= m_limits.maxCharsPerMessage;
    }

    void add(const QString& name, QString text)
    {
        if (full()) {
            // At the limit, the result is marked cut and the entry is dropped whole, name
            // included.
            m_result.cut = true;
            return;
        }
        // The budget handed to cutToLimit is what is left of it: maxCharsPerMessage minus m_chars.
        if (DocumentText::cutToLimit(&text, m_limits.maxCharsPerMessage - m_chars))
            m_result.cut = true;
        m_chars += text.size() + name.size();
        m_result.attachments.append({name, text});
    }

    void document(const QByteArray& bytes, const QString& name, const QString& contentType)
    {
        const DocumentText::Result read = DocumentText::read(bytes, name, contentType, m_limits.document);
        // A skipped document still gets an entry with whatever text came back, so its name shows.
        if (read.skipped())
            ++m_result.skipped;
        m_result.cut = m_result.cut || read.cut;
        add(name, read.text);
    }

    // The attached mail's text and its own attachments, under its name.
    void attachedMail(const QByteArray& bytes, const QString& name, int depth)
    {
        const std::unique_ptr<MimeMessage> inner = MimeMessage::parse(bytes);
        if (!inner) {
            ++m_result.skipped;
            add(name, QString());
            return;
        }
        QStringList lines{inner->subject()};
        if (inner->hasParts()) {
            for (const MimePart& part : inner->parts()) {
                if (!part.isAttachment && !part.text.isEmpty())
                    lines << part.text;
            }
        } else {
            lines << inner->bodyText();
        }
        add(name, lines.join(u'\n'));
        // The mail's own entry comes first, and its attachments follow one level deeper with names
        // under "name/".
        message(*inner, name + u'/', depth + 1);
    }

    // The files of a winmail.dat, unpacked into a scratch folder that is
    // gone again at the end.
    void tnef(const QByteArray& bytes, const QString& name)
    {
        QTemporaryDir scratch(TnefExtraction::scratchFolderTemplate());
        QStringList names;
        QString error;
        if (!scratch.isValid() || !TnefExtraction::unpack(bytes, scratch.path(), &names, &error))
            ++m_result.skipped;
        // A failed unpack is counted once, and the winmail.dat still gets an empty entry of its
        // own.
        add(name, QString());
        for (const QString& file : std::as_const(names)) {
            QFile in(QDir(scratch.path()).filePath(file));
            // A file over maxInputBytes is not read at all; like one that will not open, it counts
            // as skipped and gets an empty entry.
            if (in.size() > m_limits.document.maxInputBytes || !in.open(QIODevice::ReadOnly)) {
                ++m_result.skipped;
                add(name + u'/' + file, QString());
                continue;
            }
            document(in.readAll(), name + u'/' + file, QString());
        }
    }

    const Limits& m_limits;
    Result m_result;
    qsizetype m_chars = 0;
};

} // namespace

Result ofOutlook(const QByteArray& msgBytes, const Limits& limits)
{
    const std::optional<OutlookMessage> message = OutlookMessage::read(msgBytes);
    // An unreadable .msg gives an empty Result, with nothing counted as skipped.
    if (!message)
        return {};
    Collector collector(limits);
    collector.outlook(*message, QString(), 0);
    return collector.take();
}

Result ofMessage(const MimeMessage& message, const Limits& limits)
{
    Collector collector(limits);
    collector.message(message, QString(), 0);
    return collector.take();
}

} // namespace AttachmentText
