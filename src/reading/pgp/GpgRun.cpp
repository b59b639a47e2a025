/*
 * Runs one GnuPG decryption as a QProcess owned by the runner. start connects the process's normal
 * end and its start failure to one handler, which builds the Outcome, clears m_process and emits
 * finished. isRunning means m_process is set, so a runner takes one run at a time. runToEnd wraps
 * this in a local event loop for callers that must wait.
 */
#include "reading/pgp/GpgRun.h"

#include "platform/ChildSetup.h"
#include "reading/pgp/GpgProgram.h"

#include <QEventLoop>
#include <QFileInfo>

GpgRun::GpgRun(QObject* parent)
    : QObject(parent)
{ }

bool GpgRun::isRunning() const
{
    return m_process != nullptr;
}

bool GpgRun::start(const QString& program, const PgpWorkFiles& files)
{
    if (isRunning())
        return false;
    auto* process = new QProcess(this);
    m_process = process;
    process->setChildProcessModifier(&prepareChildProcess);
    // Nothing can answer GnuPG's own questions: it reads no input. The
    // passphrase goes through its agent's entry window.
    process->setStandardInputFile(QProcess::nullDevice());
    // Standard output is discarded: the plaintext goes to the --output file, and only the error
    // output is kept, for the reason text.
    process->setStandardOutputFile(QProcess::nullDevice());
    // written is taken from the output file existing, not from the exit code; the error text comes
    // from the error output unless a start error was passed.
    const auto end = [this, process, files](int exitCode, const QString& error) {
        Outcome outcome;
        outcome.files = files;
        outcome.exitCode = exitCode;
        outcome.written = QFileInfo(files.output).isFile();
        outcome.errorText = error.isEmpty()
            ? GpgProgram::readableFailure(QString::fromLocal8Bit(process->readAllStandardError())).trimmed()
            : error;
        // Cleared before the signal, so a slot connected to finished can start the next run on
        // this runner.
        m_process = nullptr;
        process->deleteLater();
        Q_EMIT finished(outcome);
    };
    connect(process, &QProcess::finished, this, [end](int exitCode, QProcess::ExitStatus status) {
        // A crash is reported as exit code -1.
        end(status == QProcess::NormalExit ? exitCode : -1, QString());
    });
    connect(process, &QProcess::errorOccurred, this, [end, process](QProcess::ProcessError error) {
        // Only a failure to start ends the run here, since no finished signal follows it; other
        // errors are left to the finished handler.
        if (error == QProcess::FailedToStart)
            end(-1, process->errorString());
    });
    // Clearing the output first keeps a file left from an earlier run from counting as written.
    files.clearOutput();
    process->start(program, GpgProgram::decryptArguments(files.output, files.input));
    return true;
}

GpgRun::Outcome GpgRun::runToEnd(const QString& program, const PgpWorkFiles& files)
{
    GpgRun run;
    Outcome result;
    QEventLoop loop;
    connect(&run, &GpgRun::finished, &loop, [&](const Outcome& outcome) {
        result = outcome;
        loop.quit();
    });
    run.start(program, files);
    // If the start failure was reported during start, result is already filled and the runner is
    // idle; entering the loop then would wait forever, because the quit came before exec.
    if (run.isRunning())
        loop.exec();
    return result;
}
