/*
 * Runs a private Dovecot IMAP server from a temporary directory and lets tests put messages
 * straight into its Maildir and read them back. start() writes certificates, a passwd-file, the
 * INBOX Maildir and a configuration with two fresh loopback ports, launches dovecot in the
 * foreground and waits until the TLS port accepts connections; stop() ends it. deliver, messages
 * and flagState work on the files under the temporary directory beside the running server. When
 * the test runs as root, the Maildir directories and delivered files are handed to uid and gid
 * kNobody so the mail processes can use them.
 */
#include "support/DovecotTestServer.h"

#include "imap/ModifiedUtf7.h"
#include "support/SmtpTestServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

constexpr uint kNobody = 65534;

// The OS picks an unused loopback port for the probe; the probe closes when it goes out of scope,
// leaving the port free for dovecot to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // False when the file cannot be opened or fewer bytes were written than given.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

DovecotTestServer::~DovecotTestServer()
{
    stop();
}

bool DovecotTestServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dovecot"), {QStringLiteral("/usr/sbin")}).isEmpty();
}

QString DovecotTestServer::caFile() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

void DovecotTestServer::giveToMailUser(const QString& path) const
{
    // Only root may chown; otherwise the files already belong to the user dovecot serves mail as.
    if (geteuid() != 0)
        return;
    const QByteArray local = path.toLocal8Bit();
    if (chown(local.constData(), kNobody, kNobody) != 0)
        qWarning("cannot give %s to nobody", local.constData());
}

QString DovecotTestServer::folderPath(const QString& folder) const
{
    // For "Archive/2024" the result is ".../mail/Maildir/.Archive.2024": ASCII passes through
    // modified UTF-7 unchanged and each '/' becomes '.'.
    const QString maildir = m_dir.filePath(QStringLiteral("mail/Maildir"));
    if (folder.isEmpty())
        return maildir;
    // Maildir++: a folder is ".name" beside INBOX's cur/new/tmp, its name
    // in modified UTF-7 with "." for the hierarchy.
    return maildir + QStringLiteral("/.") + QString::fromLatin1(ModifiedUtf7::encode(folder)).replace(u'/', u'.');
}

bool DovecotTestServer::start(QString* error)
{
    // Stores the reason when the caller asked for one and returns false, so each failure is a
    // single return.
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!available())
        return fail(QStringLiteral("dovecot is not installed"));
    if (!m_dir.isValid() || !SmtpTestServer::makeCertificates(m_dir.path()))
        return fail(QStringLiteral("no certificates"));
    // Dovecot's login processes must reach the folder and its sockets.
    QFile::setPermissions(m_dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    const QString root = m_dir.path();
    QDir().mkpath(root + QStringLiteral("/run"));
    // Only INBOX's cur, new and tmp are made here; other folders appear on their first deliver.
    for (const char* sub : {"/mail", "/mail/Maildir", "/mail/Maildir/cur", "/mail/Maildir/new", "/mail/Maildir/tmp"}) {
        QDir().mkpath(root + QLatin1String(sub));
        giveToMailUser(root + QLatin1String(sub));
    }
    // As root, mail is served as kNobody; otherwise as the effective user running the test, who
    // already owns the files.
    const bool asRoot = geteuid() == 0;
    const uint uid = asRoot ? kNobody : geteuid();
    const uint gid = asRoot ? kNobody : getegid();
    // The arg(kUser, kPassword) call fills %1 and %2, then %3, %4 and %5 take uid, gid and root,
    // giving for user 1000 "archiver:{PLAIN}p"ss wörd:1000:1000::<root>/mail".
    writeFile(
        root + QStringLiteral("/passwd"),
        QStringLiteral("%1:{PLAIN}%2:%3:%4::%5/mail\n").arg(kUser, kPassword).arg(uid).arg(gid).arg(root).toUtf8());
    // Both ports are chosen afresh on each start, so after renumber() callers must read
    // plainPort() and implicitPort() again.
    m_plainPort = freePort();
    m_tlsPort = freePort();
    // Without USER in the environment the name falls back to "root".
    const QString self = QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? QByteArray("root") : qgetenv("USER"));
    // The first arg call fills %1 to %4 with the root and three user names; each later arg
    // replaces the lowest remaining marker, so %5 takes the plain port and %6 the TLS port.
    QString config = QStringLiteral(R"(base_dir = %1/run
state_dir = %1/run/state
log_path = %1/dovecot.log
protocols = imap
listen = 127.0.0.1
ssl = yes
ssl_cert = <%1/server.pem
ssl_key = <%1/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login
first_valid_uid = 1
mail_location = maildir:~/Maildir
default_login_user = %2
default_internal_user = %3
default_internal_group = %4
passdb {
  driver = passwd-file
  args = %1/passwd
}
userdb {
  driver = passwd-file
  args = %1/passwd
}
service anvil {
  chroot =
}
service imap-login {
  chroot =
  inet_listener imap {
    address = 127.0.0.1
    port = %5
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = %6
    ssl = yes
  }
}
namespace inbox {
  inbox = yes
  separator = /
  mailbox Sent {
    special_use = \Sent
  }
  mailbox Trash {
    special_use = \Trash
  }
  mailbox Junk {
    special_use = \Junk
  }
}
)")
                         .arg(root, asRoot ? QStringLiteral("dovenull") : self,
                              asRoot ? QStringLiteral("dovecot") : self, asRoot ? QStringLiteral("dovecot") : self)
                         .arg(m_plainPort)
                         .arg(m_tlsPort);
    writeFile(root + QStringLiteral("/dovecot.conf"), config.toUtf8());
    m_process = std::make_unique<QProcess>();
    // Dovecot's error output goes to the test's stderr; -F keeps dovecot in the foreground, so
    // this QProcess is its master and stop() can end it.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("/usr/sbin/dovecot"),
                     {QStringLiteral("-F"), QStringLiteral("-c"), root + QStringLiteral("/dovecot.conf")});
    if (!m_process->waitForStarted(10000))
        return fail(QStringLiteral("dovecot did not start"));
    // Up to 100 tries of a 100 ms connect plus a 100 ms pause, about 20 seconds in all; the loop
    // ends early when dovecot has exited.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_tlsPort);
        if (probe.waitForConnected(100))
            return true;
        if (m_process->state() != QProcess::Running)
            break;
        QThread::msleep(100);
    }
    // The last 400 bytes of dovecot's own log become the reason.
    QFile log(root + QStringLiteral("/dovecot.log"));
    log.open(QIODevice::ReadOnly);
    return fail(QStringLiteral("dovecot does not listen: ") + QString::fromUtf8(log.readAll().right(400)));
}

void DovecotTestServer::stop()
{
    if (!m_process)
        return;
    // SIGTERM first, with 10 seconds to finish; kill only if dovecot is still running.
    m_process->terminate();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_process->waitForFinished(5000);
    // Resetting m_process makes a second stop(), such as the destructor's, do nothing.
    m_process.reset();
}

QString DovecotTestServer::deliver(const QString& folder, const QByteArray& bytes)
{
    const QString dir = folderPath(folder);
    // A folder is created only when its cur is missing; the folder and its cur, new and tmp are
    // each handed to the mail user.
    if (!QFileInfo::exists(dir + QStringLiteral("/cur"))) {
        for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
            QDir().mkpath(dir + QLatin1String(sub));
            giveToMailUser(dir + QLatin1String(sub));
        }
        // Maildir++ marks a folder by this file.
        writeFile(dir + QStringLiteral("/maildirfolder"), {});
        giveToMailUser(dir + QStringLiteral("/maildirfolder"));
    }
    // m_delivered keeps names distinct within this server: the first delivery is
    // "1700000000.M0P<pid>.test", the second "1700000001.M1P<pid>.test".
    const QString path
        = dir + QStringLiteral("/new/%1.M%2P%3.test").arg(1700000000 + m_delivered).arg(m_delivered).arg(getpid());
    ++m_delivered;
    writeFile(path, bytes);
    giveToMailUser(path);
    return path;
}

QList<QByteArray> DovecotTestServer::messages(const QString& folder) const
{
    QList<QByteArray> out;
    // cur before new, each sorted by file name; files that cannot be opened are left out.
    for (const char* sub : {"/cur", "/new"}) {
        QDir dir(folderPath(folder) + QLatin1String(sub));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out << f.readAll();
        }
    }
    return out;
}

QStringList DovecotTestServer::flagState() const
{
    QStringList out;
    // Walks the whole Maildir, INBOX and every dot-folder under it.
    QDirIterator it(m_dir.filePath(QStringLiteral("mail/Maildir")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/cur/")) || path.contains(QLatin1String("/new/")))
            out << path.section(u'/', -2); // "cur/name:2,S": where it is and its flags
    }
    // Sorted so two snapshots compare equal whatever order the directory walk took.
    out.sort();
    return out;
}

void DovecotTestServer::dropConnections()
{
    if (!m_process)
        return;
    const QString master = QString::number(m_process->processId());
    // Each entry of /proc is tried; those without a readable stat file are skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": a mail process is "imap", a child of our master.
        const QByteArray line = stat.readAll();
        // The command name may hold spaces or parentheses, so the last ')' ends it; after ") "
        // come the state and then the parent pid, rest.at(1).
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.contains("(imap)") && rest.size() > 1 && rest.at(1) == master.toLatin1())
            ::kill(pid.toInt(), SIGKILL);
    }
}

bool DovecotTestServer::renumber(const QString& folder)
{
    // Dovecot keeps a folder's UIDs in dovecot-uidlist: without it the
    // folder is numbered afresh under a new UIDVALIDITY.
    stop();
    QThread::msleep(1100); // UIDVALIDITY is a time in seconds
    // Removing the UID list and the index files while the server is stopped makes dovecot number
    // the folder afresh on the next start.
    QFile::remove(folderPath(folder) + QStringLiteral("/dovecot-uidlist"));
    for (const QString& name : QDir(folderPath(folder)).entryList({QStringLiteral("dovecot.index*")}, QDir::Files))
        QFile::remove(folderPath(folder) + u'/' + name);
    // start() picks new ports and rewrites the passwd-file and configuration; its result is
    // renumber's result.
    return start();
}
