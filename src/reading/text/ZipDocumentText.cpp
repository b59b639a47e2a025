/*
 * Takes the words out of Office Open XML and OpenDocument zips. All member paths are listed first,
 * bounded in count and in folder depth. The wanted ones are given a kind of words and an order,
 * and are sorted into a map by that order. They are then read one by one until the text or the
 * time reaches its limit. A member larger than maxMemberBytes, or one that cannot be read, is left
 * out and the result marked cut. A zip with no wanted member keeps the NotText status.
 */
#include "reading/msg/OleStorage.h"
#include "reading/text/DocumentText.h"

#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

// Office Open XML (.docx, .xlsx, .pptx) and OpenDocument (.odt, .ods, .odp)
// are zips of XML: libgsf opens the zip (it reads .msg files' containers
// already), Qt's stream reader takes the words out of the XML.
namespace DocumentText {

namespace {

// Bounds the listing: a zip with more members is listed only up to this count.
constexpr int kMaxMembers = 5000;
constexpr qsizetype kReadChunk = 64 * 1024;

// The order of these kinds is also the first part of the reading order: all Ooxml members come
// before worksheets, and worksheets before OpenDocument members.
enum class Words {
    Ooxml,     // the text of <t> elements (w:t, a:t, sharedStrings' t), a line a paragraph
    Worksheet, // inline strings, and the values of cells that are no shared string
    OpenDoc    // every character of the content, a line a paragraph
};

struct Member
{
    QString path;
    Words words;
    int order; // slides and sheets by their number
};

std::optional<Member> wanted(const QString& path)
{
    // The trailing number of a path: "ppt/slides/slide12.xml" gives 12, and a path with no digits
    // gives 0.
    static const QRegularExpression numbered(QStringLiteral("(\\d+)\\.xml$"));
    const int number = numbered.match(path).captured(1).toInt();
    if (path == QLatin1String("word/document.xml"))
        return Member{path, Words::Ooxml, 0};
    // Headers, footers and notes come after the body (order 0): "word/header1.xml" gets 1001.
    // Paths containing '_' are left out.
    if (path.startsWith(QLatin1String("word/"))
        && (path.contains(QLatin1String("header")) || path.contains(QLatin1String("footer"))
            || path.endsWith(QLatin1String("footnotes.xml")) || path.endsWith(QLatin1String("endnotes.xml")))
        && !path.contains(u'_'))
        return Member{path, Words::Ooxml, 1000 + number};
    if (path.startsWith(QLatin1String("ppt/slides/slide")) && path.endsWith(QLatin1String(".xml")))
        return Member{path, Words::Ooxml, number};
    if (path == QLatin1String("xl/sharedStrings.xml"))
        return Member{path, Words::Ooxml, 0};
    if (path.startsWith(QLatin1String("xl/worksheets/sheet")) && path.endsWith(QLatin1String(".xml")))
        return Member{path, Words::Worksheet, number};
    // In OpenDocument, content.xml is read before styles.xml.
    if (path == QLatin1String("content.xml") || path == QLatin1String("styles.xml"))
        return Member{path, Words::OpenDoc, path == QLatin1String("content.xml") ? 0 : 1};
    return std::nullopt;
}

// name() is the local name without its prefix, so w:t, a:t and a plain t all match "t". The reader
// stops at the first XML error, which keeps the words read before it.
QString wordsOf(const QByteArray& xml, Words words)
{
    QXmlStreamReader reader(xml);
    QString out;
    // A counter, so that nested text elements are all left before text stops counting.
    int inText = 0;          // depth inside elements whose text counts
    bool sharedCell = false; // a worksheet cell whose value is a shared-string number
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            if (words == Words::OpenDoc) {
                if (name == QLatin1String("tab"))
                    out += u'\t';
                else if (name == QLatin1String("s") || name == QLatin1String("line-break"))
                    out += u' ';
            } else if (name == QLatin1String("t")) {
                ++inText;
            } else if (words == Words::Worksheet && name == QLatin1String("c")) {
                // t="s" marks a value that is an index into the shared strings. Those strings are
                // read from xl/sharedStrings.xml instead, so the number is skipped here.
                sharedCell = reader.attributes().value(QLatin1String("t")) == QLatin1String("s");
            } else if (words == Words::Worksheet && name == QLatin1String("v") && !sharedCell) {
                ++inText;
            } else if (name == QLatin1String("tab")) {
                out += u'\t';
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = reader.name();
            // Only closing a t or v element lowers the counter, and it never goes below zero.
            if (inText > 0 && (name == QLatin1String("t") || name == QLatin1String("v")))
                --inText;
            // These ends apply to every kind: paragraphs, headings, shared strings and rows end a
            // line, and cells end with a tab.
            if (name == QLatin1String("p") || name == QLatin1String("h") || name == QLatin1String("si")
                || name == QLatin1String("row") || name == QLatin1String("table-row"))
                out += u'\n';
            else if (name == QLatin1String("c") || name == QLatin1String("table-cell"))
                out += u'\t';
            break;
        }
        case QXmlStreamReader::Characters:
            // OpenDocument keeps the characters of every element, not only those of text elements.
            if (words == Words::OpenDoc || inText > 0)
                out += reader.text();
            break;
        default:
            break;
        }
    }
    return out;
}

// The member's bytes, at most `limit`; nothing when it is larger (a zip
// bomb unpacks to far more than it weighs).
std::optional<QByteArray> readMember(GsfInput* input, qsizetype limit)
{
    // The size comes from the zip's own record. A negative size, or one over the limit, is refused
    // before anything is read.
    const gsf_off_t size = gsf_input_size(input);
    if (size < 0 || size > limit)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    // Reads in chunks of at most 64 KiB: 150 KiB takes 64 + 64 + 22. A failed read gives nothing
    // at all.
    while (bytes.size() < size) {
        const qsizetype chunk = qMin(kReadChunk, qsizetype(size) - bytes.size());
        QByteArray buffer(chunk, '\0');
        if (!gsf_input_read(input, size_t(chunk), reinterpret_cast<guint8*>(buffer.data())))
            return std::nullopt;
        bytes += buffer;
    }
    return bytes;
}

// Every member's path under `folder`, depth first; false past kMaxMembers.
bool listMembers(GsfInfile* folder, const QString& prefix, QStringList* paths, int depth = 0)
{
    const int n = gsf_infile_num_children(folder);
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(folder, i);
        if (!name || paths->size() >= kMaxMembers)
            return false;
        const QString path = prefix + QString::fromUtf8(name);
        GsfInput* child = gsf_infile_child_by_index(folder, i);
        if (!child)
            continue;
        // A folder deeper than eight levels is listed as if it were a single member.
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0 && depth < 8) {
            const bool ok = listMembers(GSF_INFILE(child), path + u'/', paths, depth + 1);
            g_object_unref(child);
            if (!ok)
                return false;
        } else {
            g_object_unref(child);
            *paths << path;
        }
    }
    return true;
}

GsfInput* openMember(GsfInfile* zip, const QString& path)
{
    // Turns "word/document.xml" into a null-terminated array of names. names must outlive the
    // call, because pointers points into its arrays.
    const QStringList parts = path.split(u'/');
    QList<QByteArray> names;
    for (const QString& part : parts)
        names << part.toUtf8();
    QList<const char*> pointers;
    for (const QByteArray& name : names)
        pointers << name.constData();
    pointers << nullptr;
    return gsf_infile_child_by_aname(zip, pointers.data());
}

} // namespace

Result zipDocumentText(const QByteArray& bytes, const Limits& limits)
{
    initialiseGsf();
    Result r;
    // Checked before libgsf sees the bytes.
    if (bytes.size() > limits.maxInputBytes) {
        r.status = Result::Status::TooLarge;
        return r;
    }
    QElapsedTimer clock;
    clock.start();
    // FALSE: libgsf does not free the buffer, which stays owned by bytes.
    GsfInput* memory = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()), bytes.size(), FALSE);
    GError* error = nullptr;
    GsfInfile* zip = gsf_infile_zip_new(memory, &error);
    g_object_unref(memory);
    if (!zip) {
        if (error)
            g_error_free(error);
        r.status = Result::Status::Damaged;
        return r;
    }
    QStringList paths;
    listMembers(zip, QString(), &paths);
    // The key is the kind times 100000 plus the order, then the path. slide2 gets 2 and slide10
    // gets 10, so slides come in numeric order rather than the order of their names.
    QMap<std::pair<int, QString>, Member> chosen; // in reading order
    for (const QString& path : std::as_const(paths)) {
        if (const std::optional<Member> member = wanted(path))
            chosen.insert({int(member->words) * 100000 + member->order, path}, *member);
    }
    if (chosen.isEmpty()) {
        g_object_unref(zip);
        return r; // a zip, but no document this program reads
    }
    r.status = Result::Status::Read;
    for (const Member& member : std::as_const(chosen)) {
        // Checked before each member, so the member that passes the limit is read in full. The
        // final cutToLimit trims the excess.
        if (r.text.size() >= limits.maxChars || clock.elapsed() > limits.maxMilliseconds) {
            r.cut = true;
            break;
        }
        GsfInput* input = openMember(zip, member.path);
        // A listed member that cannot be opened adds nothing and does not mark the result cut.
        if (!input)
            continue;
        const std::optional<QByteArray> xml = readMember(input, limits.maxMemberBytes);
        g_object_unref(input);
        // An oversized or unreadable member is left out and marks the result cut; the reading goes
        // on with the next one.
        if (!xml) {
            r.cut = true;
            continue;
        }
        r.text += wordsOf(*xml, member.words);
        r.text += u'\n';
    }
    g_object_unref(zip);
    r.cut = cutToLimit(&r.text, limits.maxChars) || r.cut;
    return r;
}

} // namespace DocumentText
