// A message with a large attachment in the real window (offscreen): the
// longest time the event loop stood still while the message was opened
// and shown, next to GMime's bare parse of the same bytes, and the memory
// registration held at its peak, in copies of the file, next to what the
// database engine alone holds at the peak of a bare insert of the same
// rows (its page cache grows with what it writes, whoever writes).
//
//   QT_QPA_PLATFORM=offscreen bench_large_message [MB]   (default 25)
#include "BenchArchive.h"
#include "BenchBareInsert.h"
#include "BenchMemory.h"
#include "BenchStall.h"
#include "archive/ArchiveTarget.h"
#include "archive/FirebirdClient.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/RegistrationController.h"
#include "frame/ui/MainActions.h"
#include "reading/ui/ReadingController.h"
#include "support/GuiTest.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <gmime/gmime.h>

namespace {

QByteArray largeMessage(int megabytes)
{
    QByteArray content(megabytes * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    QByteArray encoded = content.toBase64();
    QByteArray wrapped;
    wrapped.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        wrapped += encoded.mid(i, 76) + "\r\n";
    return "Message-Id: <large@example.jp>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0900\r\n"
           "From: =?UTF-8?B?5bGx55Sw?= <s@example.jp>\r\nTo: to@example.jp\r\nSubject: large\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
        + QStringLiteral("図面を添付します。\r\n").toUtf8()
        + "\r\n--b\r\nContent-Type: application/octet-stream; name=\"drawing.bin\"\r\n"
          "Content-Disposition: attachment; filename=\"drawing.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + wrapped + "--b--\r\n";
}

qint64 bareParseMs(const QByteArray& bytes)
{
    g_mime_init();
    QElapsedTimer timer;
    timer.start();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    const qint64 ms = timer.elapsed();
    g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    return ms;
}

// Resets the peak resident size the kernel keeps, so that VmHWM tells the
// peak of what follows.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    prepareGuiApplication();
    QApplication app(argc, argv);
    installUiFont();
    QTextStream out(stdout);
    const int megabytes = argc > 1 ? QByteArray(argv[1]).toInt() : 25;

    TestEnvironment env;
    RecordingPrompt prompt;
    const QString db = env.root() + QStringLiteral("/archive.fdb");
    if (!createArchive(ArchiveTarget{QString(), db}).isEmpty()) {
        out << "cannot create the archive\n";
        return 1;
    }
    env.pointAtArchive(db);
    const QByteArray bytes = largeMessage(megabytes);
    const QString file = env.root() + QStringLiteral("/large.eml");
    TestEnvironment::writeFile(file, bytes);

    std::unique_ptr<TFrmQuillet> window = makeTestWindow(env, prompt);
    auto* reading = new ReadingController(*window, std::make_unique<RecordingShell>());
    auto* archive = new ArchiveController(*window);
    auto* list = new ArchiveListController(*window, archive->database(), *reading);
    auto* registration = new RegistrationController(*window, archive->database(), *reading, list);
    archive->connectAtStartup();
    window->show();

    StallMeter meter;
    const long idle = residentKb();
    QElapsedTimer timer;
    timer.start();
    bool shown = false;
    const qint64 displayStall = meter.measure(
        [&] {
            registration->openFile(file);
            shown = true;
        },
        [&] { return shown && window->actions()->DBUpdate->isEnabled(); });
    const qint64 displayMs = timer.elapsed();

    const long shownKb = residentKb();
    resetPeak();
    const qint64 registrationStall = meter.measure([&] { window->actions()->DBUpdate->trigger(); },
                                                   [&] { return !window->actions()->DBUpdate->isEnabled(); });
    const long peak = qMax(peakResidentKb(), shownKb);

    const double fileKb = bytes.size() / 1024.0;
    out << QString::asprintf(
        "%d MB attachment (%.1f MB file): display %lld ms, longest stall %lld ms "
        "(GMime bare parse %lld ms), %.1f MB held while shown; registration longest stall %lld ms, "
        "%.1f MB held at its peak (%.2f copies of the file)\n",
        megabytes, bytes.size() / 1048576.0, static_cast<long long>(displayMs), static_cast<long long>(displayStall),
        static_cast<long long>(bareParseMs(bytes)), (shownKb - idle) / 1024.0,
        static_cast<long long>(registrationStall), (peak - idle) / 1024.0, (peak - idle) / fileKb);
    // The bare library's counterpart: the same rows through the driver into
    // another archive, the bytes already in memory.
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    const std::unique_ptr<TDm_Ldb> bare
        = createBenchArchive(runner, env.root() + QStringLiteral("/bare.fdb"), BodyIndexKept::No);
    if (!bare || !reading->displayed()) {
        out << "cannot create the bare archive\n";
        return 1;
    }
    const QList<Registration::Input> rows{Registration::inputFrom(*reading->displayed())};
    const long beforeBare = residentKb();
    resetPeak();
    bareInsertRows(bare->database(), rows);
    const long barePeak = qMax(peakResidentKb(), beforeBare);
    out << QString::asprintf("bare insert of the same rows: %.1f MB more at its peak (%.2f copies of the file); "
                             "registration held %.2f copies beyond it\n",
                             (barePeak - beforeBare) / 1024.0, (barePeak - beforeBare) / fileKb,
                             (peak - idle - (barePeak - beforeBare)) / fileKb);
    window->close();
    return 0;
}
