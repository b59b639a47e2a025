#include "reading/MessageDisplay.h"

#include "reading/MimeMessage.h"
#include "reading/tnef/TnefExtraction.h"

#include <QFileInfo>
#include <QHash>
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

bool isPlainText(const MimePart& part)
{
    return !part.isAttachment && !part.typeContains(QStringLiteral("text/html"))
        && part.typeContains(QStringLiteral("text/plain"));
}

// Of each alternative, the plain branch shown: the last that holds text
// (the sender's preferred form comes last), else the last.
QHash<int, int> plainBranchesShown(const QList<MimePart>& parts)
{
    QHash<int, int> shown;
    QSet<int> withText;
    for (const MimePart& part : parts) {
        if (part.alternative == 0 || !isPlainText(part))
            continue;
        const bool holdsText = !part.text.trimmed().isEmpty();
        if (holdsText || !withText.contains(part.alternative))
            shown.insert(part.alternative, part.index);
        if (holdsText)
            withText.insert(part.alternative);
    }
    return shown;
}

bool walkParts(const MimeMessage& message, DisplaySink& sink, DisplayOutcome& outcome)
{
    int listed = 0;
    // Every inline text/plain part is shown, in order, a blank line between
    // them (Apple Mail puts text before and after attachments); of an
    // alternative, only one plain branch; empty parts add nothing.
    QStringList texts;
    const QHash<int, int> alternativesShown = plainBranchesShown(message.parts());
    for (const MimePart& part : message.parts()) {
        if (part.isAttachment) {
            if (!listPart(part, sink, outcome, listed))
                return false;
        } else if (part.typeContains(QStringLiteral("text/html"))) {
            outcome.MDatType = MessageType::Html;
            sink.showPage(DisplayPage::Html);
            sink.showHtml(part.text);
        } else if (part.typeContains(QStringLiteral("text/plain"))) {
            outcome.MDatType = MessageType::Text;
            sink.showPage(DisplayPage::Html);
            if (part.alternative != 0 && alternativesShown.value(part.alternative) != part.index)
                continue;
            if (part.text.contains(kPgpBegin)) {
                // Until a decryption replaces it, the armoured text is what the pane holds.
                outcome.text = part.text;
                outcome.encrypted = true;
                sink.setText(QString());
                if (!sink.decryptInline(part.bodyLines()))
                    return false;
                continue;
            }
            const QString& text = part.text;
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
        sink.showHtml(message.bodyText());
        return true;
    }
    // Any other text (text/plain, a declared type nobody knows, none at all).
    sink.setText(QString());
    outcome.text = message.bodyText();
    // Inline OpenPGP mail is most often a single text/plain body: it is
    // decrypted as the same text in a part would be.
    if (outcome.text.contains(kPgpBegin)) {
        outcome.encrypted = true;
        return sink.decryptInline(outcome.text.split(u'\n'));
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
