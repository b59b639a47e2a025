#include "support/SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

SmtpTestServer::~SmtpTestServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Closing the write channel comes before any kill, so the child may end by itself; only
        // after five seconds without exit is it killed.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
}

QString SmtpTestServer::python()
{
    // The fixed /usr/bin/python3 is preferred to whatever python3 comes first on PATH; if neither
    // exists the result is an empty string.
    return QFile::exists(QStringLiteral("/usr/bin/python3"))
        ? QStringLiteral("/usr/bin/python3")
        : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

namespace {

bool run(const QString& folder, const QStringList& arguments)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("openssl"), arguments);
    // True only for a normal exit with code 0 within sixty seconds; a crash, a timeout or a failed
    // start all count as failure.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool SmtpTestServer::makeCertificates(const QString& folder)
{
    QFile ext(QDir(folder).filePath(QStringLiteral("san.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3,IP:127.0.0.4,IP:127.0.0.5\n");
    ext.close();
    // Three steps, each run only if the previous one succeeded: a self-signed CA valid for two
    // days, then a key and signing request for localhost, then the server certificate signed by
    // that CA with the extension file above.
    return run(folder,
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                "-subj", "/CN=Tallowin Test CA"})
        && run(folder,
               {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                "/CN=localhost"})
        && run(folder,
               {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                "server.pem", "-days", "2", "-extfile", "san.ext"});
}

bool SmtpTestServer::start(const Options& o, const QString& certFolder, QString* error)
{
    const QString script = QStringLiteral(TEST_SUPPORT_DIR) + QStringLiteral("/smtp-test-server.py");
    QString last;
    // Each address is tried with the same port. After a failure the child's output is kept, so the
    // error reports the reason from the last attempt, 127.0.0.5.
    for (int host = 2; host <= 5; ++host) {
        m_host = QStringLiteral("127.0.0.%1").arg(host);
        QStringList args{script,
                         QStringLiteral("--host"),
                         m_host,
                         QStringLiteral("--port"),
                         QString::number(o.port),
                         QStringLiteral("--mode"),
                         o.mode,
                         QStringLiteral("--auth"),
                         o.auth,
                         QStringLiteral("--out"),
                         m_out.path()};
        if (!o.user.isEmpty())
            args << QStringLiteral("--user") << o.user << QStringLiteral("--password") << o.password;
        for (const QString& r : o.reject)
            args << QStringLiteral("--reject") << r;
        // Any mode other than plain needs server.pem and server.key from certFolder, as made by
        // makeCertificates.
        if (o.mode != QLatin1String("plain"))
            args << QStringLiteral("--cert") << QDir(certFolder).filePath(QStringLiteral("server.pem"))
                 << QStringLiteral("--key") << QDir(certFolder).filePath(QStringLiteral("server.key"));
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(python(), args);
        // Success needs the first line of merged output to be READY within twenty seconds. Any
        // other first line, or silence, makes this address fail and the loop move on.
        if (m_process->waitForReadyRead(20000) && m_process->readLine().trimmed() == "READY")
            return true;
        // The replacement child is created only at the top of the next iteration, so this one is
        // ended and reaped here first.
        m_process->waitForFinished(5000);
        last = QString::fromUtf8(m_process->readAll());
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    if (error)
        *error = last;
    return false;
}

QList<SmtpTestServer::Received> SmtpTestServer::received() const
{
    QList<Received> out;
    const QDir dir(m_out.path());
    // Files are read in name order. An unreadable file is skipped, and invalid JSON gives an empty
    // object, which leaves every field at its default.
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        Received r;
        r.from = o.value(QStringLiteral("from")).toString();
        for (const QJsonValue v : o.value(QStringLiteral("to")).toArray())
            r.to << v.toString();
        // The message is stored as base64 text in the JSON and decoded back to raw bytes here.
        r.data = QByteArray::fromBase64(o.value(QStringLiteral("data")).toString().toLatin1());
        r.tls = o.value(QStringLiteral("tls")).toBool();
        r.user = o.value(QStringLiteral("user")).toString();
        out << r;
    }
    return out;
}
