/*
 * Takes the text of an RTF document from the tokenizer's stream of tokens. Whole groups are
 * skipped when they start with a starred control word or a listed destination. Raw bytes are
 * gathered and decoded in runs under the document's ANSI code page, and Unicode characters pass
 * through as they are. Paragraph, line, row and section words become newlines, and tab and cell
 * words become tabs.
 */
#include "reading/Charsets.h"
#include "reading/rtf/RtfTokenizer.h"
#include "reading/text/DocumentText.h"

#include <QList>

namespace DocumentText {

namespace {

// Groups whose content is no text of the document: tables of fonts,
// colours and styles, pictures, embedded objects, document properties.
bool skipsGroup(const QByteArray& word)
{
    static const QList<QByteArray> skipped{"fonttbl", "colortbl",  "stylesheet", "info",         "pict",
                                           "object",  "themedata", "datastore",  "listtable",    "listoverridetable",
                                           "rsidtbl", "generator", "xmlnstbl",   "latentstyles", "filetbl",
                                           "revtbl",  "fldinst",   "header",     "footer"};
    return skipped.contains(word);
}

// Gathers bytes so that a multibyte character of a code page decodes as a whole. Every output that
// is not a byte, and every change of code page, flushes first: this keeps the order of the text
// and decodes earlier bytes under the page that was in force for them.
class RtfTextWriter
{
public:
    void byte(char b) { m_bytes += b; }
    void unit(char16_t u)
    {
        flush();
        m_text += QChar(u);
    }
    void text(const QString& s)
    {
        flush();
        m_text += s;
    }
    void codePage(int page)
    {
        flush();
        // \ansicpg932 gives "CP932"; CP1252 applies until a code page is declared.
        m_codePage = "CP" + QByteArray::number(page);
    }
    QString finish()
    {
        flush();
        return m_text;
    }

private:
    void flush()
    {
        if (m_bytes.isEmpty())
            return;
        m_text += Charsets::decodeWithIconvName(m_bytes, m_codePage, "CP1252");
        m_bytes.clear();
    }
    QString m_text;
    QByteArray m_bytes;
    QByteArray m_codePage = "CP1252";
};

} // namespace

QString rtfText(const QByteArray& rtf)
{
    RtfTokenizer tokens(rtf);
    RtfTextWriter out;
    // Cleared once a group end brings the tokenizer's depth below the recorded depth, which ends
    // the skipped group together with any groups nested inside it.
    int skipFrom = -1; // the depth of the group being skipped
    for (RtfTokenizer::Token t = tokens.next(); t.kind != RtfTokenizer::Token::Kind::End; t = tokens.next()) {
        using Kind = RtfTokenizer::Token::Kind;
        if (t.kind == Kind::GroupEnd) {
            if (skipFrom >= 0 && tokens.depth() < skipFrom)
                skipFrom = -1;
            continue;
        }
        // Inside a skipped group only group ends matter; group starts carry no text.
        if (skipFrom >= 0 || t.kind == Kind::GroupStart)
            continue;
        if (t.kind == Kind::Word) {
            // Only a control word that opens its group starts a skip, as in "{\*\..." or
            // "{\fonttbl".
            if (t.firstInGroup && (t.starred || skipsGroup(t.word))) {
                skipFrom = tokens.depth();
            } else if (t.word == "ansicpg" && t.hasParameter && t.parameter > 0) {
                out.codePage(t.parameter);
            } else if (t.word == "par" || t.word == "line" || t.word == "row" || t.word == "sect") {
                out.text(QStringLiteral("\n"));
            } else if (t.word == "tab" || t.word == "cell") {
                out.text(QStringLiteral("\t"));
            }
        } else if (t.kind == Kind::Byte) {
            out.byte(t.byte);
        } else if (t.kind == Kind::Character) {
            out.unit(t.unit);
        }
    }
    return out.finish();
}

} // namespace DocumentText
