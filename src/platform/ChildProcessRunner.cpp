#include "platform/ChildProcessRunner.h"

#include "platform/ChildSetup.h"

#include <QEventLoop>
#include <QPointer>

ChildProcessRunner::ChildProcessRunner(bool& terminateState, QObject* parent)
    : QObject(parent)
    , m_terminateState(terminateState)
{ }

QProcess* ChildProcessRunner::newProcess(bool captureOutput, const QString& workingFolder)
{
    auto* process = new QProcess(this);
    process->setChildProcessModifier(&prepareChildProcess);
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    if (!captureOutput)
        process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process](int exitCode) {
        m_terminateState = true;
        Q_EMIT terminated(exitCode);
        process->deleteLater();
    });
    // A program that cannot start never finishes; without this a waiting
    // loop would poll forever.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_terminateState = true;
        Q_EMIT terminated(-1);
        process->deleteLater();
    });
    return process;
}

bool ChildProcessRunner::start(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    QProcess* process = newProcess(false, workingFolder);
    process->start(program, arguments);
    return process->state() != QProcess::NotRunning || process->error() != QProcess::FailedToStart;
}

ChildProcessRunner::Result ChildProcessRunner::runAndWait(const QString& program, const QStringList& arguments,
                                                          bool captureOutput, const QString& workingFolder)
{
    Result result;
    m_terminateState = false;
    QPointer<QProcess> process = newProcess(captureOutput, workingFolder);
    QByteArray output;
    if (captureOutput) {
        connect(process, &QProcess::readyReadStandardOutput, this,
                [&output, process] { output += process->readAllStandardOutput(); });
    }
    connect(process, &QProcess::finished, this,
            [&result, &output, process, captureOutput](int exitCode, QProcess::ExitStatus status) {
                result.exitCode = status == QProcess::NormalExit ? exitCode : -1;
                if (captureOutput && process)
                    output += process->readAllStandardOutput();
            });
    connect(process, &QProcess::errorOccurred, this, [&result, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            result.errorText = process->errorString();
    });
    // The window's events go on while the child runs, in a loop that ends
    // when a child ends (no polling).
    QEventLoop loop;
    connect(this, &ChildProcessRunner::terminated, &loop, &QEventLoop::quit);
    process->start(program, arguments);
    if (!m_terminateState)
        loop.exec();
    result.started = result.errorText.isEmpty();
    if (process)
        process->disconnect(this);
    result.output = output;
    return result;
}
