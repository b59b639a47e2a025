/*
 * Runs one document's reading in a separate helper program and turns how that program ends into a
 * DocumentText::Result. The helper is looked for beside the running program, then in the folder an
 * environment variable names, then on the PATH. The parent writes the document to the child's
 * standard input. The child answers on standard output in the form encode writes: a header line
 * "status cut" and then the UTF-8 text, which decode parses. A child that does not start, runs too
 * long, crashes, exits with an error or answers in the wrong form becomes a TimedOut or Damaged
 * result.
 */
#include "reading/text/ChildDocumentReader.h"

#include "platform/ChildSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace ChildDocumentReader {

namespace {

// Used three times: the wait for the child to start, an allowance added to the reading deadline,
// and the wait after a kill.
constexpr int kStartMilliseconds = 3000; // a cold start of the program, with its libraries

QString helperProgram()
{
    const QString name = QStringLiteral("tallowin-cli");
    // The folder of the running program is tried first; an unset variable gives an empty string,
    // which is skipped.
    for (const QString& folder : {QCoreApplication::applicationDirPath(), qEnvironmentVariable("TALLOWIN_BIN_DIR")}) {
        if (folder.isEmpty())
            continue;
        const QFileInfo beside(QDir(folder).filePath(name));
        if (beside.isExecutable())
            return beside.filePath();
    }
    // Empty when the program is nowhere on the PATH either, which read turns into nullopt.
    return QStandardPaths::findExecutable(name);
}

DocumentText::Result withStatus(DocumentText::Result::Status status)
{
    DocumentText::Result r;
    r.status = status;
    return r;
}

} // namespace

QByteArray encode(const DocumentText::Result& result)
{
    // The header holds the Status enumerator's number and the cut flag: a Damaged result (2) that
    // was not cut, with the text "abc", gives "2 0\nabc".
    return QByteArray::number(int(result.status)) + ' ' + (result.cut ? '1' : '0') + '\n' + result.text.toUtf8();
}

std::optional<DocumentText::Result> decode(const QByteArray& output)
{
    // With no newline, left(-1) takes the whole output; the end < 0 check below rejects it.
    const qsizetype end = output.indexOf('\n');
    const QList<QByteArray> head = output.left(end).split(' ');
    bool numeric = false;
    const int status = head.value(0).toInt(&numeric);
    // The range check relies on TimedOut being the last enumerator of Status.
    if (end < 0 || head.size() != 2 || !numeric || status < 0 || status > int(DocumentText::Result::Status::TimedOut))
        return std::nullopt;
    DocumentText::Result r;
    r.status = DocumentText::Result::Status(status);
    r.cut = head.at(1) == "1";
    // Everything after the first newline is text, so the text may hold newlines of its own.
    r.text = QString::fromUtf8(output.mid(end + 1));
    return r;
}

std::optional<DocumentText::Result> read(const QByteArray& bytes, const QString& name, const QString& contentType,
                                         const DocumentText::Limits& limits)
{
    const QString program = helperProgram();
    if (program.isEmpty())
        return std::nullopt;
    QProcess child;
    // Processor seconds for the child: 5000 ms gives 5 + 2 = 7 as the soft limit and 8 as the hard
    // one. Past the soft limit the kernel sends SIGXCPU, and past the hard one SIGKILL.
    const int seconds = limits.maxMilliseconds / 1000 + 2;
    // This runs in the child after the fork and before the exec, so the limits bind the helper and
    // not this process.
    child.setChildProcessModifier([seconds] {
        prepareChildProcess();
        // A group of its own: Ctrl+C at the terminal stops the command at
        // its safe point, and must not kill the reading under it (the
        // document would count as damaged and its words be lost).
        ::setpgid(0, 0);
        const rlimit cpu{rlim_t(seconds), rlim_t(seconds + 1)};
        ::setrlimit(RLIMIT_CPU, &cpu);
        const rlimit memory{rlim_t(kMaxAddressSpace), rlim_t(kMaxAddressSpace)};
        ::setrlimit(RLIMIT_AS, &memory);
    });
    // "-" stands in the name's place when the attachment has none. The child gets the same
    // character and time limits as the caller.
    QStringList arguments{QStringLiteral("document-text"),      name.isEmpty() ? QStringLiteral("-") : name,
                          QStringLiteral("--max-chars"),        QString::number(limits.maxChars),
                          QStringLiteral("--max-milliseconds"), QString::number(limits.maxMilliseconds)};
    if (!contentType.isEmpty())
        arguments << QStringLiteral("--type") << contentType;
    child.start(program, arguments);
    // Never read here instead: the limits are the point.
    if (!child.waitForStarted(kStartMilliseconds))
        return withStatus(DocumentText::Result::Status::TimedOut);
    child.write(bytes);
    // Closing the channel gives the child the end of its input.
    child.closeWriteChannel();
    // The deadline counts from the end of the start: 5000 ms of reading gives 8000 ms. Waiting
    // after the kill collects the killed child.
    if (!child.waitForFinished(limits.maxMilliseconds + kStartMilliseconds)) {
        child.kill();
        child.waitForFinished(kStartMilliseconds);
        return withStatus(DocumentText::Result::Status::TimedOut);
    }
    // Ended by its limits: past its processor time (SIGXCPU), or out of
    // memory (an allocation that fails aborts it).
    if (child.exitStatus() == QProcess::CrashExit)
        return withStatus(child.exitCode() == SIGXCPU || child.exitCode() == SIGKILL
                              ? DocumentText::Result::Status::TimedOut
                              : DocumentText::Result::Status::Damaged);
    // A normal exit with an error code means the child could not read the document.
    if (child.exitCode() != 0)
        return withStatus(DocumentText::Result::Status::Damaged);
    const std::optional<DocumentText::Result> result = decode(child.readAllStandardOutput());
    // Output that does not parse counts as Damaged, like a failed reading.
    return result ? *result : withStatus(DocumentText::Result::Status::Damaged);
}

} // namespace ChildDocumentReader
