// Parse-and-derive throughput: messages per second over a generated set of
// mails of about 20 KB, next to two baselines on the same set: GMime's bare
// parse, and GMime parsing and decoding what a display needs (the decoded
// subject and addresses, each text part converted to UTF-8, each
// attachment's content decoded), the fair comparison.
//
//   bench_parse [COUNT]   (default 2000)
#include "reading/MessageSummary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstring>

#include <gmime/gmime.h>

namespace {

// Each mail is multipart/mixed: a multipart/alternative with an ISO-2022-JP plain part and a
// Base64 UTF-8 HTML part, then a Base64 attachment; n varies the id, subject and text, so no two
// mails are identical.
QByteArray generatedMail(int n)
{
    // Japanese text in ISO-2022-JP (quoted by hand from a fixed sentence),
    // a UTF-8 HTML alternative in Base64 and a small attachment.
    const QByteArray jis = "\x1b$B$3$l$O%F%9%H$G$9!#\x1b(B ";
    QByteArray plain;
    // The loop stops at the first line that reaches 9,000 bytes, so the part can slightly exceed
    // that size.
    while (plain.size() < 9000)
        plain += jis + "line " + QByteArray::number(n) + "\r\n";
    QByteArray html = "<html><body>";
    while (html.size() < 6000)
        html += QStringLiteral("<p>これはテストです。①㈱Ⅱ %1</p>").arg(n).toUtf8();
    html += "</body></html>";
    // 2,500 bytes of content grow by about a third once Base64-encoded below.
    QByteArray attachment(2500, 'x');
    QByteArray m;
    m += "Message-Id: <bench" + QByteArray::number(n) + "@example.jp>\r\n";
    m += "Date: Fri, 05 Jan 2024 09:03:07 +0900\r\n";
    m += "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\r\n";
    m += "To: =?UTF-8?B?" + QStringLiteral("受信者").toUtf8().toBase64() + "?= <to@example.jp>\r\n";
    m += "Subject: =?UTF-8?B?" + QStringLiteral("件名 %1").arg(n).toUtf8().toBase64() + "?=\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"O\"\r\n\r\n";
    m += "--O\r\nContent-Type: multipart/alternative; boundary=\"I\"\r\n\r\n";
    m += "--I\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n\r\n" + plain + "\r\n";
    m += "--I\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray b64 = html.toBase64();
    // The Base64 text is split into lines of 76 characters, the MIME limit for encoded lines.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        m += b64.mid(i, 76) + "\r\n";
    m += "--I--\r\n--O\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n"
        + attachment.toBase64() + "\r\n--O--\r\n";
    return m;
}

// GMime alone doing what a display needs of a message.
void decodeLikeADisplay(GMimeMessage* message, qsizetype& sink)
{
    // The subject getter returns null when the message has no subject, so the length is added only
    // for a non-null result.
    if (const char* subject = g_mime_message_get_subject(message))
        sink += qsizetype(strlen(subject));
    // The From and To lists are handled alike; a missing list is skipped.
    for (InternetAddressList* list : {g_mime_message_get_from(message), g_mime_message_get_to(message)}) {
        if (!list)
            continue;
        // Passing FALSE asks for the unencoded display form, so the decoded names are what gets
        // measured.
        char* text = internet_address_list_to_string(list, nullptr, FALSE);
        sink += text ? qsizetype(strlen(text)) : 0;
        g_free(text);
    }
    // The iterator visits every part; multiparts are skipped below because they carry no content
    // of their own.
    GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    do {
        GMimeObject* current = g_mime_part_iter_get_current(iter);
        // In a do-while loop, continue jumps to the condition, so the iterator still advances past
        // skipped parts.
        if (!current || !GMIME_IS_PART(current))
            continue;
        if (GMIME_IS_TEXT_PART(current)) {
            // The text part's content is returned converted to UTF-8 from its declared charset;
            // the caller frees it.
            char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(current));
            sink += text ? qsizetype(strlen(text)) : 0;
            g_free(text);
        } else if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(current))) {
            GMimeStream* decoded = g_mime_stream_mem_new();
            // Writing through the data wrapper undoes the transfer encoding; the bytes written are
            // added to the sink so this work is not optimised away.
            sink += qsizetype(g_mime_data_wrapper_write_to_stream(content, decoded));
            g_object_unref(decoded);
        }
    } while (g_mime_part_iter_next(iter));
    g_mime_part_iter_free(iter);
}

// A run under one millisecond gives a rate of 0 rather than a division by zero.
double rate(int count, qint64 ms)
{
    return ms > 0 ? count * 1000.0 / ms : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    QList<QByteArray> mails;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        mails << generatedMail(i);
        bytes += mails.last().size();
    }
    QTextStream out(stdout);
    out << "messages: " << count << ", average size: " << bytes / count << " bytes\n";

    // Warm up both paths once.
    summariseMessage(mails.first(), {});

    // Each measurement runs five times, alternating, and the best counts: on
    // a shared machine a single run says more about the neighbours.
    const auto best = [](qint64& bestMs, const auto& work) {
        QElapsedTimer timer;
        timer.start();
        work();
        const qint64 ms = timer.elapsed();
        // The -1 start value marks that no run has been timed yet: the first run is taken as it
        // is, and later rounds keep the minimum.
        bestMs = bestMs < 0 ? ms : std::min(bestMs, ms);
    };
    qint64 bareMs = -1;
    qint64 decodeMs = -1;
    qint64 fullMs = -1;
    qsizetype decodedBytes = 0;
    int withSubject = 0;
    // The three measurements alternate within each of the five rounds, so a slow spell on the
    // machine hits all three rather than one.
    for (int round = 0; round < 5; ++round) {
        best(bareMs, [&] {
            for (const QByteArray& mail : mails) {
                GMimeStream* stream = g_mime_stream_mem_new_with_buffer(mail.constData(), size_t(mail.size()));
                GMimeParser* parser = g_mime_parser_new_with_stream(stream);
                GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
                // Construction can fail and return null, so only a real message is released.
                if (message)
                    g_object_unref(message);
                g_object_unref(parser);
                g_object_unref(stream);
            }
        });
        best(decodeMs, [&] {
            // The count is reset each round, so the report shows one pass's decoded bytes rather
            // than five passes' total.
            decodedBytes = 0;
            for (const QByteArray& mail : mails) {
                GMimeStream* stream = g_mime_stream_mem_new_with_buffer(mail.constData(), size_t(mail.size()));
                GMimeParser* parser = g_mime_parser_new_with_stream(stream);
                if (GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr)) {
                    decodeLikeADisplay(message, decodedBytes);
                    g_object_unref(message);
                }
                g_object_unref(parser);
                g_object_unref(stream);
            }
        });
        best(fullMs, [&] {
            // Reset each round for the same reason, so the final check compares one pass against
            // count.
            withSubject = 0;
            for (const QByteArray& mail : mails) {
                const MessageSummary summary = summariseMessage(mail, {});
                withSubject += summary.fields.Message_Subject.isEmpty() ? 0 : 1;
            }
        });
    }

    out << QString::asprintf("GMime bare parse:          %8.1f messages/s (%lld ms)\n", rate(count, bareMs), bareMs);
    out << QString::asprintf("GMime parse and decode:    %8.1f messages/s (%lld ms, %lld bytes decoded)\n",
                             rate(count, decodeMs), decodeMs, qlonglong(decodedBytes));
    out << QString::asprintf("parse and derive:          %8.1f messages/s (%lld ms)\n", rate(count, fullMs), fullMs);
    // 0.80 means deriving took longer than GMime's decode: 400 ms for decoding and 500 ms for
    // deriving give 0.80.
    out << QString::asprintf("ratio to parse and decode: %8.2f\n",
                             decodeMs > 0 && fullMs > 0 ? double(decodeMs) / fullMs : 0);
    out << "messages with a subject: " << withSubject << '\n';
    // The exit code is 0 only when every summary produced a subject, which each generated mail
    // has.
    return withSubject == count ? 0 : 1;
}
