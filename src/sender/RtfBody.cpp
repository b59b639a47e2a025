/*
 * Converts between RTF mail bodies and Qt text documents. Reading feeds RtfTokenizer tokens
 * through Reader, which keeps a stack of per-group formatting, gathers the font and colour tables,
 * and decodes text bytes with the active font's code page. It hands runs of equally formatted text
 * and paragraph breaks to a Sink: DocumentSink fills a QTextDocument, TextSink builds plain text.
 * Writing walks a document's blocks and fragments in Writer, which emits each fragment's format as
 * control words and collects the fonts and colours used into the header tables. load and plainText
 * also take non-RTF bytes as UTF-8.
 */
#include "sender/RtfBody.h"

#include "reading/CodePages.h"
#include "reading/rtf/RtfTokenizer.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

namespace RtfBody {

namespace {

// A group's destination decides where its bytes go: body text, the font table, the colour table,
// or nowhere.
enum class Destination { Text, FontTable, ColorTable, Skip };

// A new group starts as a copy of its enclosing group and is dropped at its closing brace, so
// formatting set inside a group ends with it.
struct GroupState
{
    Destination destination = Destination::Text;
    int font = -1; // -1: the document's default font
    // Half points, as \fs gives them: 24 is 12 pt.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Index into the colour table; 0, or an entry that named no component, leaves the text's
    // colour unset.
    int color = 0;
};

struct Font
{
    QString name;
    QByteArray nameBytes;
    // Set by \fcharset (mapped through CodePages::ofRtfCharset) or by \cpg, whichever comes later
    // in the entry.
    int codePage = 0; // 0: the document's
};

bool skippedDestination(const QByteArray& word)
{
    // A group opened by one of these words is read but yields no text.
    static const QList<QByteArray> words{"stylesheet",   "info",      "pict",        "header",
                                         "headerl",      "headerr",   "headerf",     "footer",
                                         "footerl",      "footerr",   "footerf",     "footnote",
                                         "object",       "fldinst",   "listtable",   "listoverridetable",
                                         "rsidtbl",      "generator", "themedata",   "colorschememapping",
                                         "latentstyles", "datastore", "xmlnstbl",    "mmathPr",
                                         "pgdsctbl",     "filetbl",   "revtbl",      "nonshppict",
                                         "bkmkstart",    "bkmkend",   "field_unused"};
    return words.contains(word);
}

// Where the reader's text goes: a document, or plain text alone (the
// command line has no GUI application for a document's fonts).
class Sink
{
public:
    virtual ~Sink() = default;
    // Called once per run of equal format, not once per character.
    virtual void text(const QString& text, const QTextCharFormat& format) = 0;
    virtual void paragraph() = 0;
};

class DocumentSink final : public Sink
{
public:
    explicit DocumentSink(QTextDocument& document)
        : m_cursor(&document)
    { }
    void text(const QString& text, const QTextCharFormat& format) override { m_cursor.insertText(text, format); }
    void paragraph() override { m_cursor.insertBlock(); }

private:
    QTextCursor m_cursor;
};

class TextSink final : public Sink
{
public:
    void text(const QString& text, const QTextCharFormat&) override { m_text += text; }
    void paragraph() override { m_text += u'\n'; }
    QString result() const
    {
        // The line separator that \line produces becomes a newline, and non-breaking spaces become
        // plain blanks.
        QString out = m_text;
        out.replace(QChar(0x2028), u'\n');
        out.replace(QChar(0x00A0), u' ');
        return out;
    }

private:
    QString m_text;
};

class Reader
{
public:
    Reader(const QByteArray& rtf, Sink& sink)
        : m_rtf(rtf)
        , m_sink(sink)
    { }

    void run()
    {
        m_states.append(GroupState());
        RtfTokenizer tokens(m_rtf);
        for (RtfTokenizer::Token token = tokens.next(); token.kind != RtfTokenizer::Token::Kind::End;
             token = tokens.next()) {
            switch (token.kind) {
            case RtfTokenizer::Token::Kind::GroupStart:
                // Bytes read so far are decoded with this group's font before the new group can
                // change it.
                flushBytes();
                m_states.append(m_states.last());
                break;
            case RtfTokenizer::Token::Kind::GroupEnd:
                flushBytes();
                // A stray closing brace never pops the root state, so state() always has a group
                // to return.
                if (m_states.size() > 1)
                    closeGroup();
                break;
            case RtfTokenizer::Token::Kind::Word:
                controlWord(token);
                break;
            case RtfTokenizer::Token::Kind::Byte:
                textByte(token.byte);
                break;
            case RtfTokenizer::Token::Kind::Character:
                character(token.unit);
                break;
            case RtfTokenizer::Token::Kind::End:
                break;
            }
        }
        // Of the paragraph marks still pending, all but the last add empty paragraphs: "a\par\par"
        // yields "a" and one empty paragraph, while "a\par" yields just "a".
        flushBytes();
        flushText();
        for (; m_pendingParagraphs > 1; --m_pendingParagraphs)
            m_sink.paragraph();
    }

private:
    GroupState& state() { return m_states.last(); }

    void closeGroup()
    {
        // A nested entry such as {\f1 ...;} closes inside the table and leaves its name to the
        // next \f or to the table's end; only leaving the table itself finishes the last name.
        const GroupState closing = m_states.takeLast();
        if (closing.destination == Destination::FontTable && m_states.last().destination != Destination::FontTable)
            finishFontName();
    }

    void controlWord(const RtfTokenizer::Token& token)
    {
        // Gathered bytes are decoded before this word can switch the font or the code page.
        flushBytes();
        GroupState& s = state();
        // Inside a skipped group every word is ignored, in nested groups too, since they copy the
        // Skip destination.
        if (s.destination == Destination::Skip)
            return;
        const QByteArray& word = token.word;
        const bool hasParam = token.hasParameter;
        const int param = token.parameter;
        if (token.starred) {
            // An optional destination this reader does not know.
            s.destination = Destination::Skip;
        } else if (word == "fonttbl") {
            s.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            // A second colour table replaces the first.
            m_colors.clear();
            m_pendingColor = QColor();
        } else if (skippedDestination(word)) {
            s.destination = Destination::Skip;
        } else if (s.destination == Destination::FontTable) {
            fontTableWord(word, hasParam, param);
        } else if (s.destination == Destination::ColorTable) {
            colorTableWord(word, param);
        } else if (word == "ansicpg" && hasParam) {
            m_codePage = param;
        } else if (word == "deff" && hasParam) {
            m_defaultFont = param;
        } else if (word == "par" || word == "sect") {
            flushText();
            // Paragraphs are only counted here; appendText emits them once text follows.
            ++m_pendingParagraphs;
        } else if (word == "line") {
            // U+2028 breaks the line but keeps the text in the same paragraph.
            character(0x2028);
        } else if (word == "tab") {
            character(u'\t');
        } else {
            formatWord(word, hasParam, param);
        }
    }

    void formatWord(const QByteArray& word, bool hasParam, int param)
    {
        GroupState& s = state();
        // A word with no parameter or a nonzero one switches the attribute on: \b and \b1 set
        // bold, \b0 clears it.
        const bool on = !hasParam || param != 0;
        if (word == "plain") {
            s.font = -1;
            s.halfPoints = 24;
            s.bold = s.italic = s.underline = s.strike = false;
            s.color = 0;
        } else if (word == "f" && hasParam) {
            s.font = param;
        } else if (word == "fs" && hasParam) {
            // Clamped to the range 1 pt through 1638 pt.
            s.halfPoints = qBound(2, param, 3276);
        } else if (word == "b") {
            s.bold = on;
        } else if (word == "i") {
            s.italic = on;
        } else if (word == "ul") {
            s.underline = on;
        } else if (word == "ulnone") {
            s.underline = false;
        } else if (word == "strike") {
            s.strike = on;
        } else if (word == "cf" && hasParam) {
            s.color = param;
        }
    }

    void fontTableWord(const QByteArray& word, bool hasParam, int param)
    {
        if (word == "f" && hasParam) {
            // The previous entry's name is finished first, and a reused number starts over as an
            // empty entry.
            finishFontName();
            m_definingFont = param;
            m_fonts[param] = Font();
        } else if (word == "fcharset" && hasParam && m_fonts.contains(m_definingFont)) {
            m_fonts[m_definingFont].codePage = CodePages::ofRtfCharset(param);
        } else if (word == "cpg" && hasParam && m_fonts.contains(m_definingFont)) {
            m_fonts[m_definingFont].codePage = param;
        }
    }

    void colorTableWord(const QByteArray& word, int param)
    {
        // An entry's first component starts from black, so an entry naming only \red has green and
        // blue at 0.
        if (!m_pendingColor.isValid())
            m_pendingColor = QColor(0, 0, 0);
        const int v = qBound(0, param, 255);
        if (word == "red")
            m_pendingColor.setRed(v);
        else if (word == "green")
            m_pendingColor.setGreen(v);
        else if (word == "blue")
            m_pendingColor.setBlue(v);
    }

    void finishFontName()
    {
        if (!m_fonts.contains(m_definingFont))
            return;
        decodeFontNameBytes();
        Font& f = m_fonts[m_definingFont];
        const qsizetype semicolon = f.name.indexOf(u';');
        if (semicolon >= 0)
            f.name.truncate(semicolon);
        f.name = f.name.trimmed();
    }

    // The font name's code page bytes so far, as text (before a \uN that
    // follows them, or at the name's end).
    void decodeFontNameBytes()
    {
        Font& f = m_fonts[m_definingFont];
        if (!f.nameBytes.isEmpty()) {
            f.name += CodePages::decode(f.nameBytes, f.codePage ? f.codePage : m_codePage);
            f.nameBytes.clear();
        }
    }

    void textByte(char c)
    {
        GroupState& s = state();
        switch (s.destination) {
        case Destination::Skip:
            return;
        case Destination::ColorTable:
            // Only the semicolon matters here: it closes an entry, which stays invalid (the
            // automatic colour) when it named no component.
            if (c == ';') {
                m_colors.append(m_pendingColor); // invalid: the automatic colour
                m_pendingColor = QColor();
            }
            return;
        case Destination::FontTable:
            if (m_fonts.contains(m_definingFont))
                m_fonts[m_definingFont].nameBytes += c;
            return;
        case Destination::Text:
            // Body bytes are gathered rather than decoded one at a time, so a multi-byte character
            // spread over several byte tokens decodes whole.
            m_bytes += c;
            return;
        }
    }

    int currentCodePage() const
    {
        // Uses the group's \f font, else the \deff font; takes that font's code page when it names
        // one, else the \ansicpg page (1252 by default).
        const int font = m_states.last().font >= 0 ? m_states.last().font : m_defaultFont;
        const auto it = m_fonts.constFind(font);
        return it != m_fonts.constEnd() && it->codePage ? it->codePage : m_codePage;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        appendText(CodePages::decode(m_bytes, currentCodePage()));
        m_bytes.clear();
    }

    void character(char16_t c)
    {
        flushBytes();
        if (state().destination == Destination::Text) {
            appendText(QString(QChar(c)));
        } else if (state().destination == Destination::FontTable && m_fonts.contains(m_definingFont)) {
            decodeFontNameBytes();
            m_fonts[m_definingFont].name += QChar(c);
        }
    }

    QTextCharFormat currentFormat() const
    {
        const GroupState& s = m_states.last();
        QTextCharFormat format;
        // The family is set only for a known font with a name; otherwise the document's default
        // font applies.
        const int font = s.font >= 0 ? s.font : m_defaultFont;
        const auto it = m_fonts.constFind(font);
        if (it != m_fonts.constEnd() && !it->name.isEmpty())
            format.setFontFamilies({it->name});
        format.setFontPointSize(s.halfPoints / 2.0);
        if (s.bold)
            format.setFontWeight(QFont::Bold);
        format.setFontItalic(s.italic);
        format.setFontUnderline(s.underline);
        format.setFontStrikeOut(s.strike);
        // The text colour is set only for a valid entry past index 0; for example, \cf1 with
        // "\colortbl;\red255\green0\blue0;" gives red.
        if (s.color > 0 && s.color < m_colors.size() && m_colors.at(s.color).isValid())
            format.setForeground(m_colors.at(s.color));
        return format;
    }

    void appendText(const QString& text)
    {
        // A paragraph mark ends a paragraph: the next one begins only when
        // text follows, so the mark after the last paragraph adds nothing.
        for (; m_pendingParagraphs > 0; --m_pendingParagraphs)
            m_sink.paragraph();
        const QTextCharFormat format = currentFormat();
        // A change of format flushes the run, so each sink.text call carries exactly one format
        // and neighbours with the same format merge.
        if (!m_run.isEmpty() && format != m_runFormat)
            flushText();
        m_runFormat = format;
        m_run += text;
    }

    void flushText()
    {
        if (m_run.isEmpty())
            return;
        m_sink.text(m_run, m_runFormat);
        m_run.clear();
    }

    const QByteArray& m_rtf;
    Sink& m_sink;
    qsizetype m_pos = 0;
    QList<GroupState> m_states;
    int m_pendingParagraphs = 0;
    int m_codePage = 1252;
    int m_defaultFont = 0;
    // -1 until the font table opens an entry; bytes and words meant for an entry are ignored until
    // then.
    int m_definingFont = -1;
    QHash<int, Font> m_fonts;
    QList<QColor> m_colors;
    QColor m_pendingColor;
    QByteArray m_bytes;
    QString m_run;
    QTextCharFormat m_runFormat;
};

// ---------------------------------------------------------------- writing

QByteArray escaped(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x2028 || u == '\n') {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else if (u < 0x20) {
            continue;
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

class Writer
{
public:
    explicit Writer(const QTextDocument& document)
        : m_document(document)
    { }

    QByteArray run()
    {
        const QFont base = m_document.defaultFont();
        // The default family is registered first so that it is \f0, the font \deff0 names.
        fontIndex(base.family());
        QByteArray body;
        // The body is built before the header because formatting each fragment adds to the font
        // and colour lists that the header tables print.
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            // \par goes between blocks; the last block is closed by the \par after the body.
            if (block != m_document.begin())
                body += "\\par\n";
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.isValid())
                    body += formatted(fragment.charFormat(), base) + escaped(fragment.text());
            }
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset128 " + escaped(m_fonts.at(i)) + ";}";
        // The colour table opens with an empty entry, the automatic colour, so listed colours
        // start at index 1.
        out += "}\n{\\colortbl;";
        for (const QColor& color : m_colors)
            out += "\\red" + QByteArray::number(color.red()) + "\\green" + QByteArray::number(color.green()) + "\\blue"
                + QByteArray::number(color.blue()) + ';';
        out += "}\n\\pard\\plain ";
        return out + body + "\\par\n}\n";
    }

private:
    int fontIndex(const QString& family)
    {
        const qsizetype at = m_fonts.indexOf(family);
        if (at >= 0)
            return int(at);
        m_fonts << family;
        return int(m_fonts.size() - 1);
    }

    int colorIndex(const QColor& color)
    {
        const qsizetype at = m_colors.indexOf(color);
        // Indices are 1-based to step over the automatic colour at 0.
        if (at >= 0)
            return int(at + 1);
        m_colors << color;
        return int(m_colors.size());
    }

    QByteArray formatted(const QTextCharFormat& format, const QFont& base)
    {
        const QStringList families = format.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? base.family() : families.first();
        const double points = format.fontPointSize() > 0 ? format.fontPointSize() : base.pointSizeF();
        // Each fragment starts with \plain so that no attribute carries over from the fragment
        // before.
        QByteArray out = "\\plain\\f" + QByteArray::number(fontIndex(family));
        if (points > 0)
            out += "\\fs" + QByteArray::number(qRound(points * 2));
        if (format.fontWeight() >= QFont::Bold)
            out += "\\b";
        if (format.fontItalic())
            out += "\\i";
        if (format.fontUnderline())
            out += "\\ul";
        if (format.fontStrikeOut())
            out += "\\strike";
        // A colour is written only when the fragment sets a foreground brush, so text in the
        // default colour keeps the automatic colour.
        if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
            out += "\\cf" + QByteArray::number(colorIndex(format.foreground().color()));
        // The blank ends the last control word, so the text that follows is not read as part of
        // it.
        return out + ' ';
    }

    const QTextDocument& m_document;
    QStringList m_fonts;
    QList<QColor> m_colors;
};

} // namespace

bool isRtf(const QByteArray& bytes)
{
    // Only this prefix is checked; bytes with leading whitespace or a byte-order mark count as
    // plain text.
    return bytes.startsWith("{\\rtf");
}

void read(const QByteArray& rtf, QTextDocument& document)
{
    // The sink's cursor writes from the document's start, so the old content is removed first.
    document.clear();
    DocumentSink sink(document);
    Reader(rtf, sink).run();
}

QString plainText(const QByteArray& bytes)
{
    if (!isRtf(bytes)) {
        // Non-RTF bytes are read as UTF-8 after any byte-order mark is dropped, the same way load
        // fills a document.
        QByteArray text = bytes;
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        return QString::fromUtf8(text);
    }
    TextSink sink;
    Reader(bytes, sink).run();
    return sink.result();
}

QByteArray write(const QTextDocument& document)
{
    return Writer(document).run();
}

void load(const QByteArray& bytes, QTextDocument& document)
{
    if (isRtf(bytes)) {
        read(bytes, document);
        return;
    }
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    document.setPlainText(QString::fromUtf8(text));
}

} // namespace RtfBody
