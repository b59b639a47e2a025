#include "reading/MessageDisplay.h"

#include "reading/MimeMessage.h"
#include "reading/tnef/TnefExtraction.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

AttachmentListing listingForPart(const MimePart& part)
{
    AttachmentListing item;
    item.caption = part.fileName.isEmpty() ? QStringLiteral("ver.dat") : part.fileName;
    const QString suffix = QFileInfo(item.caption).suffix();
    item.opensWithProgram = !part.fileName.isEmpty() && !suffix.isEmpty();
    item.iconType = suffix.isEmpty() ? QStringLiteral(".dat") : u'.' + suffix;
    return item;
}

namespace {

// Lists one attachment part; false when its TNEF stream ended the display.
bool listPart(const MimePart& part, DisplaySink& sink, DisplayOutcome& outcome, int& listed)
{
    if (listed >= MaxListedAttachments) {
        ++outcome.attachmentsLeftOut;
        return true;
    }
    ++listed;
    sink.showPage(DisplayPage::Attachments1);
    sink.listAttachment(part, listingForPart(part));
    outcome.TnefFlg = TnefExtraction::isTnefPart(part);
    return !outcome.TnefFlg || sink.extractTnef(part);
}

bool isArmoured(const QStringList& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const QString& line) { return line.contains(kPgpBegin); });
}

bool walkParts(const MimeMessage& message, DisplaySink& sink, DisplayOutcome& outcome)
{
    int listed = 0;
    // Every inline text/plain part is shown, in order, a blank line between
    // them (Apple Mail puts text before and after attachments); of an
    // alternative, only its first plain branch; empty parts add nothing.
    QStringList texts;
    QSet<int> alternativesShown;
    for (const MimePart& part : message.parts()) {
        if (part.isAttachment) {
            if (!listPart(part, sink, outcome, listed))
                return false;
        } else if (part.typeContains(QStringLiteral("text/html"))) {
            outcome.MDatType = MessageType::Html;
            sink.showPage(DisplayPage::Html);
            sink.showHtml(part.bodyLines.join(u'\n'));
        } else if (part.typeContains(QStringLiteral("text/plain"))) {
            outcome.MDatType = MessageType::Text;
            sink.showPage(DisplayPage::Html);
            if (part.alternative != 0 && alternativesShown.contains(part.alternative))
                continue;
            if (part.alternative != 0)
                alternativesShown.insert(part.alternative);
            if (isArmoured(part.bodyLines)) {
                // Until a decryption replaces it, the armoured text is what the pane holds.
                outcome.text = part.bodyLines.join(u'\n');
                outcome.encrypted = true;
                sink.setText(QString());
                if (!sink.decryptInline(part.bodyLines))
                    return false;
                continue;
            }
            const QString text = part.bodyLines.join(u'\n');
            if (!text.trimmed().isEmpty())
                texts << text;
            outcome.text = texts.join(QStringLiteral("\n\n"));
            sink.setText(outcome.text);
        }
    }
    return true;
}

bool walkSingleBody(const MimeMessage& message, DisplaySink& sink, DisplayOutcome& outcome)
{
    outcome.MDatType = MessageType::Text;
    const QString headerBlock = message.headerBlock();
    if (headerBlock.contains(kPgpBegin)) {
        outcome.encrypted = true;
        return sink.decryptHeaderless(headerBlock);
    }
    if (!message.parts().isEmpty()) {
        // The only part is no text: it is what list I shows.
        int listed = 0;
        return listPart(message.parts().first(), sink, outcome, listed);
    }
    const QString contentType = message.topContentType();
    if (contentType.contains(QLatin1String("text/html"), Qt::CaseInsensitive)) {
        outcome.MDatType = MessageType::Html;
        sink.showPage(DisplayPage::Html);
        sink.showHtml(message.bodyLines().join(u'\n'));
        return true;
    }
    // Any other text (text/plain, a declared type nobody knows, none at all).
    sink.setText(QString());
    const QStringList lines = message.bodyLines();
    outcome.text = lines.join(u'\n');
    // Inline OpenPGP mail is most often a single text/plain body: it is
    // decrypted as the same text in a part would be.
    if (isArmoured(lines)) {
        outcome.encrypted = true;
        return sink.decryptInline(lines);
    }
    sink.setText(outcome.text);
    return true;
}

} // namespace

DisplayOutcome walkMessage(const MimeMessage& message, DisplaySink& sink)
{
    DisplayOutcome outcome;
    const bool completed
        = message.hasParts() ? walkParts(message, sink, outcome) : walkSingleBody(message, sink, outcome);
    outcome.endedEarly = !completed;
    if (completed && outcome.encrypted)
        outcome.MDatType = MessageType::Encrypted;
    return outcome;
}
