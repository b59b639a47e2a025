/*
 * Decrypts a mail file without a window. planFor chooses what to decrypt, and decrypt writes that
 * input into a temporary folder and runs GnuPG to the end through GpgRun::runToEnd. The plaintext
 * is written into the output folder as "Dcr_<base>.txt" for inline and header-less input, or as
 * "Dcr_<base>.eml" for an attachment, which is also read as a message through
 * DecryptedMessage::show. Each failing step puts its text in Result::error and returns with ok
 * false.
 */
#include "reading/pgp/PgpFileDecryption.h"

#include "base/SafePath.h"
#include "base/SafeWrite.h"
#include "reading/AttachmentRules.h"
#include "reading/Charsets.h"
#include "reading/MimeMessage.h"
#include "reading/pgp/DecryptedMessage.h"
#include "reading/pgp/GpgProgram.h"
#include "reading/pgp/GpgRun.h"
#include "reading/pgp/PgpArmour.h"
#include "reading/pgp/PgpTexts.h"
#include "reading/pgp/PgpWorkFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace PgpFileDecryption {

namespace {

bool armoured(const QStringList& lines)
{
    return std::any_of(lines.begin(), lines.end(),
                       [](const QString& line) { return line.contains(PgpArmour::kBegin); });
}

// The shape, the bytes for GnuPG, whether the plaintext is ISO-2022-JP, the attachment caption
// (empty for message text), and the text shown when the GnuPG path is unusable.
struct Plan
{
    QString shape;
    QByteArray input;
    bool jis = false;
    QString caption;
    QString pathText; // the message for an unusable GnuPG path
};

// The same choice the display makes, then the first encrypted attachment.
std::optional<Plan> planFor(const MimeMessage& message, QString* error)
{
    // Without parts, a header block holding the marker is taken first (header-less); only then are
    // body lines holding the marker taken (inline). ISO-2022-JP is considered only for inline
    // input.
    if (!message.hasParts()) {
        const QString headerBlock = message.headerBlock();
        if (PgpArmour::isArmoured(headerBlock))
            return Plan{QStringLiteral("headerless"),
                        PgpArmour::headerlessInput(headerBlock, message.bodyLines()),
                        false,
                        {},
                        PgpTexts::kGpgPath};
        const QStringList lines = message.bodyLines();
        if (armoured(lines))
            return Plan{QStringLiteral("inline"),
                        PgpArmour::inlineInput(lines),
                        PgpArmour::inlineIsJis(lines),
                        {},
                        PgpTexts::kGpg2Path};
        *error = PgpTexts::kNoEncryptedData;
        return std::nullopt;
    }
    // A non-attachment text/plain part holding the marker is chosen before any attachment is
    // looked at.
    for (const MimePart& part : message.parts()) {
        if (!part.isAttachment && part.typeContains(QStringLiteral("text/plain")) && armoured(part.bodyLines()))
            return Plan{QStringLiteral("inline"),
                        PgpArmour::inlineInput(part.bodyLines()),
                        PgpArmour::inlineIsJis(part.bodyLines()),
                        {},
                        PgpTexts::kGpg2Path};
    }
    for (const MimePart& part : message.parts()) {
        // An unnamed part is captioned "ver.dat" both for the encryption test and for the work
        // file names.
        const QString caption = part.fileName.isEmpty() ? QStringLiteral("ver.dat") : part.fileName;
        if (!part.isAttachment || !AttachmentRules::looksEncrypted(caption))
            continue;
        const QByteArray content = message.attachmentContent(part);
        // The header block is the content up to the first blank line, or all of it when there is
        // none. Only the first attachment that looks encrypted is tried: without the marker, the
        // result is kNotGpgData rather than a look at the next one.
        const QString headerBlock
            = QString::fromUtf8(content.left(content.indexOf("\n\n") < 0 ? content.size() : content.indexOf("\n\n")));
        if (!PgpArmour::isArmoured(headerBlock)) {
            *error = PgpTexts::kNotGpgData;
            return std::nullopt;
        }
        return Plan{QStringLiteral("attachment"), content, false, caption, PgpTexts::kGpgPath};
    }
    *error = PgpTexts::kNoEncryptedData;
    return std::nullopt;
}

} // namespace

Result decrypt(const QString& file, const QString& gpgProgram, const QString& outputFolder, const QString& delimiter)
{
    Result result;
    QString error;
    const std::unique_ptr<MimeMessage> message = MimeMessage::parseFile(file, &error);
    if (!message) {
        result.error = error;
        return result;
    }
    const std::optional<Plan> plan = planFor(*message, &result.error);
    if (!plan)
        return result;
    result.shape = plan->shape;
    result.attachment = plan->caption;
    // The path is checked only after planning, so the text matches the shape: kGpg2Path for inline
    // input, kGpgPath otherwise.
    const QString gpg = GpgProgram::usablePath(gpgProgram);
    if (gpg.isEmpty()) {
        result.error = plan->pathText;
        return result;
    }
    // QTemporaryDir removes itself and its contents when decrypt returns, so neither the input nor
    // GnuPG's output outlives the call.
    QTemporaryDir work;
    const PgpWorkFiles files = plan->caption.isEmpty() ? PgpWorkFiles::forMessage(work.path())
                                                       : PgpWorkFiles::forAttachment(work.path(), plan->caption);
    if (!writeFileReplacing(files.input, plan->input, &result.error))
        return result;
    const GpgRun::Outcome outcome = GpgRun::runToEnd(gpg, files);
    // Success is judged by the output file existing, not by GnuPG's exit code.
    if (!outcome.written) {
        result.error = PgpTexts::kFailed.arg(outcome.errorText);
        return result;
    }
    QFile output(files.output);
    output.open(QIODevice::ReadOnly);
    const QByteArray plaintext = output.readAll();
    output.close();

    // Example: "mail.eml" with no attachment gives "Dcr_mail.txt"; the caption "secret.pgp" gives
    // "Dcr_secret.eml".
    const QString base = QFileInfo(plan->caption.isEmpty() ? file : plan->caption).completeBaseName();
    if (plan->caption.isEmpty()) {
        // The text is decoded as ISO-2022-JP when its armour header named that charset, else as
        // UTF-8, and it is saved re-encoded as UTF-8.
        result.text = plan->jis ? Charsets::decode(plaintext, "ISO-2022-JP") : QString::fromUtf8(plaintext);
        result.written = safeChildPath(outputFolder, QStringLiteral("Dcr_") + base + QStringLiteral(".txt"));
        result.ok = writeFileReplacing(result.written, result.text.toUtf8(), &result.error);
        return result;
    }
    const DecryptedMessage::Shown shown = DecryptedMessage::show(plaintext, delimiter);
    result.text = shown.text;
    result.html = shown.html;
    for (const DecryptedMessage::Listing& item : shown.attachments)
        result.list2 << item.caption;
    result.written = safeChildPath(outputFolder, QStringLiteral("Dcr_") + base + QStringLiteral(".eml"));
    // A decrypted attachment is saved as its bytes unchanged; text, html and list2 only fill the
    // result.
    result.ok = writeFileReplacing(result.written, plaintext, &result.error);
    return result;
}

} // namespace PgpFileDecryption
