#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The tests' own IMAP server (imap-script-server.py) on 127.0.0.1: it
// answers from a scenario, so that a test can make the faults a real
// server never makes on purpose. Started for one test, stopped with it.
class ScriptedImapServer
{
public:
    ~ScriptedImapServer();

    bool start(const QJsonObject& scenario, QString* error);
    int port() const { return m_port; }
    // The verbs of the commands the server received, in order.
    QStringList commands() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};
