// Parse-and-derive of a message, as the display and registration do it,
// over arbitrary bytes: it must never crash, hang or run out of memory.
#include "reading/Charsets.h"
#include "reading/EncodedWords.h"
#include "reading/MessageSummary.h"
#include "reading/pgp/DecryptedMessage.h"
#include "reading/pgp/PgpArmour.h"

#include <QByteArray>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QStringList accounts{QStringLiteral("山田 <taro@example.jp>"), QStringLiteral("Dummy Data")};
    const MessageSummary summary = summariseMessage(bytes, accounts);
    (void)summary.toJson();
    // The decoders on their own, on the raw bytes as header text and as body text.
    (void)decodeHeaderText(bytes.left(4096));
    (void)Charsets::decode(bytes, "iso-2022-jp");
    (void)Charsets::decode(bytes, "shift_jis");
    (void)Charsets::decode(bytes, "utf-8");
    (void)Charsets::decode(bytes, "gb2312");
    (void)Charsets::decodeUndeclared(bytes.left(4096));
    // What GnuPG hands back is read as a message too, or by the fallback.
    const DecryptedMessage::Shown shown = DecryptedMessage::show(bytes, QStringLiteral("--=-="));
    if (shown.message)
        (void)DecryptedMessage::savedText(*shown.message, QStringLiteral("--=-="));
    const QStringList lines = QString::fromUtf8(bytes.left(65536)).split(u'\n');
    (void)DecryptedMessage::fallbackDecode(lines, QStringLiteral("--=-="));
    (void)PgpArmour::inlineIsJis(lines);
    (void)PgpArmour::headerlessInput(lines.mid(0, 4).join(u'\n'), lines);
    return 0;
}
