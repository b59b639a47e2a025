/*
 * Runs the Python script server as a child process. start writes the scenario as JSON into a
 * temporary folder and launches the script with that file, a port file and a command log path,
 * then polls the port file until a port appears. commands reads the log back, and the destructor
 * kills a child that is still running.
 */
#include "support/ScriptedImapServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QThread>

ScriptedImapServer::~ScriptedImapServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ScriptedImapServer::start(const QJsonObject& scenario, QString* error)
{
    const QString scenarioFile = m_dir.filePath(QStringLiteral("scenario.json"));
    QFile file(scenarioFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(scenario).toJson()) < 0) {
        *error = file.errorString();
        return false;
    }
    file.close();
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"),
                    {QStringLiteral(TEST_SUPPORT_DIR "/imap-script-server.py"), scenarioFile, portFile,
                     m_dir.filePath(QStringLiteral("commands.log"))});
    if (!m_process.waitForStarted(10000)) {
        *error = m_process.errorString();
        return false;
    }
    // Polls at most 200 times, sleeping 25 ms after each failed open, so the script has about five
    // seconds. A port file that opens but holds no number yet parses to 0, and the loop tries
    // again at once without sleeping.
    for (int i = 0; i < 200 && m_port == 0; ++i) {
        QFile port(portFile);
        if (port.open(QIODevice::ReadOnly))
            m_port = port.readAll().trimmed().toInt();
        else
            QThread::msleep(25);
    }
    if (m_port == 0)
        *error = QStringLiteral("the scripted IMAP server did not start");
    return m_port != 0;
}

QStringList ScriptedImapServer::commands() const
{
    QFile log(m_dir.filePath(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // One command per log line; blank lines are dropped, and a missing log gives an empty list.
    return QString::fromLatin1(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
