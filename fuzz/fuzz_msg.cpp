// The Outlook .msg reader over arbitrary bytes: the compound file (libgsf),
// the MAPI property streams, the compressed RTF and the HTML in RTF must
// never crash, hang or run out of memory.
#include "reading/msg/CompressedRtf.h"
#include "reading/msg/OutlookMessage.h"
#include "reading/msg/RtfHtml.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto message = OutlookMessage::read(bytes)) {
        for (const OutlookAttachment& attachment : message->attachments)
            (void)attachment.caption();
    }
    // The RTF readers on the raw bytes too, as a body and as compressed data.
    if (const auto rtf = CompressedRtf::decompress(bytes))
        (void)RtfHtml::deEncapsulate(*rtf);
    (void)RtfHtml::deEncapsulate(bytes);
    return 0;
}
