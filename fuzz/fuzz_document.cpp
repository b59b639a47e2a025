// The readers of attached documents over arbitrary bytes: a damaged PDF,
// zip or XML inside it, RTF and HTML must never crash or run without
// bound; the first byte picks the reader, the rest is the document.
#include "reading/text/DocumentText.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    DocumentText::Limits limits;
    limits.maxChars = 64 * 1024;
    limits.maxMemberBytes = 4 * 1024 * 1024;
    limits.maxMilliseconds = 2000;
    limits.inChildProcess = false; // the readers themselves, here
    switch (data[0] % 5) {
    case 0:
        (void)DocumentText::pdfText(bytes, limits);
        break;
    case 1:
        (void)DocumentText::zipDocumentText(bytes, limits);
        break;
    case 2:
        (void)DocumentText::rtfText(bytes);
        break;
    case 3:
        (void)DocumentText::htmlText(QString::fromUtf8(bytes));
        break;
    default:
        (void)DocumentText::read(bytes, QStringLiteral("a.docx"), QStringLiteral("text/plain; charset=Shift_JIS"),
                                 limits);
        break;
    }
    return 0;
}
