// An IMAP server's bytes, however hostile: the response reader, fed in
// chunks of a size the input chooses, and what the archive run reads out
// of each response must never crash, hang or take more than their bounds.
#include "imap/ImapData.h"
#include "imap/ImapResponse.h"
#include "imap/ModifiedUtf7.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    ImapResponseReader::Limits limits;
    limits.lineBytes = 64 * 1024;
    limits.literalBytes = 1 << 20;
    ImapResponseReader reader(limits);
    for (qsizetype i = 0; i < bytes.size(); i += chunk) {
        reader.feed(bytes.mid(i, chunk));
        ImapResponse r;
        QString error;
        ImapResponseReader::State state;
        while ((state = reader.next(&r, &error)) == ImapResponseReader::State::Complete) {
            if (const auto folder = ImapData::listedFolder(r))
                (void)ModifiedUtf7::encode(folder->name);
            (void)ImapData::responseCode(r, "UIDVALIDITY");
            (void)ImapData::searchResult(r);
            if (const auto fetched = ImapData::fetchedMessage(r);
                fetched && fetched->bytes.size() > limits.literalBytes)
                std::abort();
        }
        if (state == ImapResponseReader::State::Error)
            return 0;
    }
    (void)ModifiedUtf7::decode(bytes);
    return 0;
}
