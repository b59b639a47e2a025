/*
 * Builds test documents as byte arrays in memory, with no files on disk. Some PDFs are drawn
 * through a QPainter on Qt's PDF writer, and the locked and fanned-out ones are assembled by hand
 * from PDF syntax. The Office Open XML and OpenDocument files are XML members passed to zipOf,
 * which lays them out as a zip through libgsf's memory output. The functions share no state, so
 * tests may call them in any order and as often as they like.
 */
#include "support/DocumentFixtures.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <cmath>

#include <gsf/gsf-outfile-zip.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

namespace DocumentFixtures {

QByteArray pdfWith(const QStringList& lines, int pictureBytes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The painter and writer live only in this block: destroying them ends painting and
        // finishes the PDF in the buffer, so bytes is complete only once the block closes.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPointSize(12);
        painter.setFont(font);
        if (pictureBytes > 0) {
            // RGB888 takes three bytes a pixel, so the square's side is the root of a third of the
            // request: 30000 bytes gives side 100, and 100×100×3 is 30000; a request under 3 bytes
            // still gets a 1×1 picture.
            const int side = qMax(1, int(std::sqrt(pictureBytes / 3.0)));
            QImage picture(side, side, QImage::Format_RGB888);
            // Seeded with the requested size, so the same request draws the same pixels on every
            // run, while random pixels compress poorly and keep the file near the asked size.
            QRandomGenerator random{quint32(pictureBytes)};
            for (int y = 0; y < side; ++y) {
                uchar* line = picture.scanLine(y);
                // Only side×3 bytes of each scan line are filled; any padding QImage adds after a
                // row is not part of the picture.
                for (int x = 0; x < side * 3; ++x)
                    line[x] = uchar(random.bounded(256));
            }
            // Drawn before any newPage, so the picture sits on the first page.
            painter.drawImage(QRect(200, writer.height() / 2, writer.width() / 3, writer.width() / 3), picture);
        }
        // Lines go 400 units apart, starting at 400; once y passes the page height less 400, a new
        // page starts and y returns to 400.
        int y = 400;
        for (const QString& line : lines) {
            if (y > writer.height() - 400) {
                writer.newPage();
                y = 400;
            }
            painter.drawText(200, y, line);
            y += 400;
        }
    }
    return bytes;
}

// A zip of the given members, written by libgsf as an office suite would.
QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>>& members)
{
    gsf_init();
    // The zip writes into this memory output, which must outlive it: the zip is closed and
    // released before the memory's bytes are copied out.
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* zip = gsf_outfile_zip_new(memory, nullptr);
    for (const auto& [path, content] : members) {
        // A path like "word/document.xml" becomes a directory child "word" with the file
        // "document.xml" inside; a path without '/' lands at the top of the zip.
        QList<QByteArray> parts = path.split('/');
        GsfOutfile* folder = zip;
        QList<GsfOutput*> opened;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            GsfOutput* sub = gsf_outfile_new_child(folder, parts.at(i).constData(), TRUE);
            opened << sub;
            folder = GSF_OUTFILE(sub);
        }
        GsfOutput* file = gsf_outfile_new_child(folder, parts.last().constData(), FALSE);
        gsf_output_write(file, size_t(content.size()), reinterpret_cast<const guint8*>(content.constData()));
        gsf_output_close(file);
        g_object_unref(file);
        // Directories close innermost first, after the file in them, so each child is finished
        // before its parent.
        for (qsizetype i = opened.size() - 1; i >= 0; --i) {
            gsf_output_close(opened.at(i));
            g_object_unref(opened.at(i));
        }
    }
    // Closing the zip finishes the archive in memory, so the bytes are read only after this.
    gsf_output_close(GSF_OUTPUT(zip));
    g_object_unref(zip);
    // Copied into a QByteArray of the memory's full size before the memory object is released.
    const QByteArray bytes(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                           qsizetype(gsf_output_size(memory)));
    g_object_unref(memory);
    return bytes;
}

QByteArray docx(const QString& text)
{
    // A content-types stub and a body of two paragraphs: the given text as UTF-8, then a fixed
    // second paragraph.
    return zipOf(
        {{"[Content_Types].xml", "<Types/>"},
         {"word/document.xml",
          ("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
           "<w:p><w:r><w:t>"
           + text.toUtf8() + "</w:t></w:r></w:p><w:p><w:r><w:t>第二段落</w:t></w:r></w:p></w:body></w:document>")}});
}

QByteArray xlsx()
{
    // A1 is a shared string by index (0 is the first <si>), B1 a plain number and A2 an inline
    // string, so a reader meets each of these three ways a cell holds a value.
    return zipOf({{"[Content_Types].xml", "<Types/>"},
                  {"xl/sharedStrings.xml",
                   "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>請求書番号</t></si>"
                   "<si><t>御見積金額</t></si></sst>"},
                  {"xl/worksheets/sheet1.xml",
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                   "<row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>20261213</v></c></row>"
                   "<row><c r=\"A2\" t=\"inlineStr\"><is><t>納品書</t></is></c></row></sheetData></worksheet>"}});
}

QByteArray odt()
{
    // mimetype is the first member, as OpenDocument expects; <text:s/> is the ODF space element
    // inside the paragraph's text.
    return zipOf({{"mimetype", "application/vnd.oasis.opendocument.text"},
                  {"content.xml",
                   "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                   "<text:p>契約<text:s/>条項 第三条</text:p></office:text></office:body></office:document-content>"}});
}

// A PDF that names the standard security handler with a user password:
// its /U entry matches no password, so it opens for nobody.
QByteArray lockedPdf()
{
    // 32 bytes each for /O and /U, written as hex strings; the page tree has no pages.
    const QByteArray u(32, 'U');
    const QByteArray o(32, 'O');
    QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                     "3 0 obj << /Filter /Standard /V 1 /R 2 /O <"
        + o.toHex() + "> /U <" + u.toHex()
        + "> /P -4 >> endobj\n"
          "trailer << /Root 1 0 R /Encrypt 3 0 R /ID [<0123456789abcdef0123456789abcdef>"
          "<0123456789abcdef0123456789abcdef>] /Size 4 >>\n%%EOF\n";
    return pdf;
}

QByteArray fanOutPdf(int depth, int fan)
{
    QList<QByteArray> objects;
    // /Length counts only the content, not the newlines around it that belong to the stream
    // syntax: "q /X0 Do Q" gets /Length 10.
    const auto stream = [](const QByteArray& dictionary, const QByteArray& content) {
        return "<< " + dictionary + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "\nendstream";
    };
    const QByteArray font = "/Font << /F1 4 0 R >>";
    // Objects are numbered by their place in this list from 1: catalog 1, pages 2, page 3, font 4,
    // and the page's content 5, which draws /X0, object 6.
    objects << "<< /Type /Catalog /Pages 2 0 R >>"
            << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + font
            + " /XObject << /X0 6 0 R >> >> /Contents 5 0 R >>"
            << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" << stream({}, "q /X0 Do Q");
    // Form level L is object 6 + L and, unless it is the last, names the next level /X(L+1) as
    // object 7 + L and draws it fan times; with depth 3 and fan 10, object 6 draws 7 ten times and
    // 7 draws 8 ten times, so the word is shown 100 times.
    for (int level = 0; level < depth; ++level) {
        const bool last = level + 1 == depth;
        QByteArray content;
        if (last) {
            content = "BT /F1 12 Tf 10 10 Td (invoice) Tj ET";
        } else {
            for (int i = 0; i < fan; ++i)
                content += "/X" + QByteArray::number(level + 1) + " Do\n";
        }
        QByteArray resources = "/Resources << " + font;
        if (!last)
            resources
                += " /XObject << /X" + QByteArray::number(level + 1) + ' ' + QByteArray::number(7 + level) + " 0 R >>";
        resources += " >>";
        objects << stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources, content);
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Each offset is taken before its object is appended: after the 9-byte "%PDF-1.4\n"
        // header, object 1 starts at 9.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table opens with the free entry for object 0, then one 20-byte line per object with its
    // offset padded to ten digits, such as "0000000009 00000 n \n".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Size counts object 0 too, and startxref holds the byte offset of the word xref.
    pdf += "trailer << /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace DocumentFixtures
