#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A real SMTP server (Debian's aiosmtpd) on a loopback address, started for
// one test and stopped with it. Each message it accepted is read back with
// its envelope, whether it came over TLS and the user that logged in.
class SmtpTestServer
{
public:
    struct Options
    {
        int port = 2525;
        QString mode = QStringLiteral("plain"); // plain, starttls, implicit
        QString auth = QStringLiteral("none");  // none, login, plain-only
        QString user;
        QString password;
        QStringList reject;
    };
    struct Received
    {
        QString from;
        QStringList to;
        QByteArray data;
        bool tls = false;
        QString user;
    };

    ~SmtpTestServer();

    // The Python with aiosmtpd: Debian's own, not another one on the path.
    static QString python();
    // A CA and a server certificate for 127.0.0.x made with the openssl
    // command into the folder: ca.pem, server.pem, server.key.
    static bool makeCertificates(const QString& folder);

    // Starts on the first loopback address from 127.0.0.2 on where the port
    // is free; false with the reason when it could not.
    bool start(const Options& options, const QString& certFolder, QString* error = nullptr);
    QString host() const { return m_host; }
    QList<Received> received() const;

private:
    std::unique_ptr<QProcess> m_process;
    QTemporaryDir m_out;
    QString m_host;
};
