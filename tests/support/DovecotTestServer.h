#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Debian's Dovecot on loopback ports with a private configuration, started
// for one test and stopped with it: one user with a password, Maildir
// folders the test writes messages into, TLS with a test CA (the CA and
// server certificate of SmtpTestServer::makeCertificates). Run as root,
// the login processes use Dovecot's own unprivileged users and the mail
// belongs to "nobody", since Dovecot serves no mail as root.
class DovecotTestServer
{
public:
    static inline const QString kUser = QStringLiteral("archiver");
    static inline const QString kPassword = QStringLiteral("p\"ss wörd");

    ~DovecotTestServer();

    static bool available();
    // False with the reason when it could not start.
    bool start(QString* error = nullptr);
    void stop();

    quint16 plainPort() const { return m_plainPort; }  // STARTTLS or none
    quint16 implicitPort() const { return m_tlsPort; } // TLS from the first byte
    QString caFile() const;

    // The folder's Maildir directory; "" is INBOX. Names as the user reads
    // them ("送信済み").
    QString folderPath(const QString& folder) const;
    // A message delivered into a folder (created when new); its file.
    QString deliver(const QString& folder, const QByteArray& bytes);
    // Every message file of a folder with its bytes, by file name.
    QList<QByteArray> messages(const QString& folder) const;
    // The file names with their flags, to see that nothing changed.
    QStringList flagState() const;
    // Kills the processes serving the logged-in connections, as a server
    // that crashes or a network that drops them would; the server goes on.
    void dropConnections();
    // A new UIDVALIDITY for the folder, as when a server rebuilds it.
    bool renumber(const QString& folder);

private:
    void giveToMailUser(const QString& path) const;

    std::unique_ptr<QProcess> m_process;
    QTemporaryDir m_dir;
    quint16 m_plainPort = 0;
    quint16 m_tlsPort = 0;
    int m_delivered = 0;
};
