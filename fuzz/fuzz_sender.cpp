// The bulk sender's readers of user files over arbitrary bytes: the body
// file's RTF reader, recipient entries and the header encoder must never
// crash or hang.
#include "sender/HeaderEncoding.h"
#include "sender/MailCharset.h"
#include "sender/ParseRecipient.h"
#include "sender/Personalization.h"
#include "sender/RtfBody.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString body = RtfBody::plainText(bytes);
    const QString text = QString::fromUtf8(bytes.left(2000));
    const ParsedRecipient recipient = ParseRecipient(text);
    const QString personal
        = PersonalizeBody(body.left(5000), recipient.displayName, recipient.address, text, text).value_or(QString());
    const QString line = NormalizeJisText(text.left(300));
    const MailCharset charset
        = MailCharsets::canCarry(line, MailCharset::Iso2022Jp) ? MailCharset::Iso2022Jp : MailCharset::Utf8;
    if (MailCharsets::canCarry(line, charset))
        (void)HeaderEncoding::field("Subject", line, charset);
    (void)personal;
    return 0;
}
