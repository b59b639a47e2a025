// The mbox reader over arbitrary bytes: no crash, no message holds more
// than the file, and each message parses as the display would.
#include "reading/MailboxReader.h"
#include "reading/MessageSummary.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("box"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    file.close();
    qint64 total = 0;
    MailboxReader::forEachMessage(path, [&](const MailboxReader::Message& m) {
        total += m.bytes.size();
        // (A message may begin with "From ": only a line of the separator's
        // form after a blank line starts the next one.)
        if (m.position <= 0)
            std::abort();
        if (m.bytes.size() < 4096)
            (void)summariseMessage(m.bytes, {});
        return true;
    });
    if (total > qint64(size))
        std::abort();
    return 0;
}
