#include "reading/text/DocumentText.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

namespace DocumentText {

namespace {

// Poppler reports every oddity of a damaged file on standard error; what
// matters reaches the user as "skipped".
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// A CJK font maps a kanji's glyph to its radical's or compatibility code
// point as often as to the kanji (見 comes out as the radical ⾒ U+2F92),
// since both share the glyph: those are folded to the kanji a search
// types. Only these blocks: NFKC over the whole text would also turn
// full-width letters into ASCII, unlike the bodies a search reads.
QString foldedIdeographs(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        const bool compatibility
            = (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
        const QString one = text.mid(i, length);
        out += compatibility ? one.normalized(QString::NormalizationForm_KC) : one;
        i += length - 1;
    }
    return out;
}

} // namespace

Result pdfText(const QByteArray& bytes, const Limits& limits)
{
    silencePoppler();
    Result r;
    if (bytes.size() > limits.maxInputBytes) {
        r.status = Result::Status::TooLarge;
        return r;
    }
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
    if (!document) {
        r.status = Result::Status::Damaged;
        return r;
    }
    if (document->is_locked()) {
        r.status = Result::Status::Encrypted;
        return r;
    }
    r.status = Result::Status::Read;
    const int pages = document->pages();
    for (int i = 0; i < pages; ++i) {
        if (r.text.size() >= limits.maxChars || clock.elapsed() > limits.maxMilliseconds) {
            r.cut = true;
            break;
        }
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page)
            continue;
        const std::vector<char> utf8 = page->text().to_utf8();
        r.text += foldedIdeographs(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        r.text += u'\n';
    }
    r.cut = cutToLimit(&r.text, limits.maxChars) || r.cut;
    return r;
}

} // namespace DocumentText
