// The RTF readers over arbitrary bytes: the tokenizer they share, an
// Outlook body's encapsulated HTML and the bulk sender's body text must
// never crash, hang or nest without bound.
#include "reading/msg/RtfHtml.h"
#include "reading/rtf/RtfTokenizer.h"
#include "sender/RtfBody.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    RtfTokenizer tokens(bytes);
    for (RtfTokenizer::Token t = tokens.next(); t.kind != RtfTokenizer::Token::Kind::End; t = tokens.next()) {
        if (tokens.depth() < 0 || tokens.depth() > RtfTokenizer::kMaxDepth)
            std::abort();
    }
    (void)RtfHtml::deEncapsulate(bytes);
    (void)RtfBody::plainText(bytes);
    return 0;
}
