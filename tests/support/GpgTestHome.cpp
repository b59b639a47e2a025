/*
 * Sets up an isolated GnuPG home for a test and runs the gpg program against it. The constructor
 * points GNUPGHOME at a new owner-only directory, writes an agent configuration whose entry
 * program always fails, and generates the test key without a passphrase. Each gpg call then goes
 * through run(), which starts gpg under that environment. The destructor stops the GnuPG daemons
 * before restoring GNUPGHOME, an order that keeps it from stopping the user's own.
 */
#include "support/GpgTestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

const QString GpgTestHome::kRecipient = QStringLiteral("test@tallowin.example");

GpgTestHome::GpgTestHome(const QString& folder)
    : m_home(QDir(folder).filePath(QStringLiteral("gnupg")))
{
    // Whether the variable was set is kept apart from its value, so the destructor can tell an
    // unset variable from one set to empty.
    m_hadHome = qEnvironmentVariableIsSet("GNUPGHOME");
    m_saved = qgetenv("GNUPGHOME");
    QDir().mkpath(m_home);
    QFile::setPermissions(m_home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before any gpg runs, so each later gpg, and any agent it starts, uses this home.
    qputenv("GNUPGHOME", m_home.toLocal8Bit());
    // Nothing may ask for a passphrase during a test (a desktop's pinentry
    // would open a window and wait): the agent's entry program always fails.
    QFile config(QDir(m_home).filePath(QStringLiteral("gpg-agent.conf")));
    // Written before the first gpg call can start the agent, so the agent reads it.
    if (config.open(QIODevice::WriteOnly))
        config.write("pinentry-program /bin/false\n");
    config.close();
    int code = -1;
    // An empty passphrase argument in batch mode leaves the key unprotected; m_ready is true only
    // if gpg exits with 0.
    run({QStringLiteral("--batch"), QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-gen-key"),
         QStringLiteral("Tallowin Test <%1>").arg(kRecipient), QStringLiteral("future-default"),
         QStringLiteral("default"), QStringLiteral("never")},
        {}, &code);
    m_ready = code == 0;
}

GpgTestHome::~GpgTestHome()
{
    // Runs while GNUPGHOME still names the test home, so gpgconf stops this home's daemons.
    QProcess::execute(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("all")});
    if (m_hadHome)
        qputenv("GNUPGHOME", m_saved);
    else
        qunsetenv("GNUPGHOME");
}

QString GpgTestHome::gpg()
{
    return QStandardPaths::findExecutable(QStringLiteral("gpg"));
}

QByteArray GpgTestHome::run(const QStringList& arguments, const QByteArray& input, int* exitCode) const
{
    QProcess p;
    p.start(gpg(), arguments);
    p.write(input);
    p.closeWriteChannel();
    // The input is written in one go and the write channel closed so gpg sees its end; gpg gets up
    // to 60 seconds, and only standard output is returned.
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

QByteArray GpgTestHome::encrypt(const QByteArray& plaintext, bool armour) const
{
    // --trust-model always lets gpg encrypt to the freshly made key without asking about its
    // validity.
    QStringList arguments{QStringLiteral("--batch"),
                          QStringLiteral("--trust-model"),
                          QStringLiteral("always"),
                          QStringLiteral("--recipient"),
                          kRecipient,
                          QStringLiteral("--encrypt")};
    if (armour)
        arguments.prepend(QStringLiteral("--armor"));
    return run(arguments, plaintext);
}

bool GpgTestHome::importKey(const QString& file) const
{
    int code = -1;
    run({QStringLiteral("--batch"), QStringLiteral("--import"), file}, {}, &code);
    return code == 0;
}

QByteArray GpgTestHome::encryptToKeyNobodyCanUnlock(const QByteArray& plaintext) const
{
    const QString locked = QStringLiteral("locked@tallowin.example");
    // Loopback mode lets gpg take the passphrase from the command line while generating the key,
    // without the failing entry program.
    run({QStringLiteral("--batch"), QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
         QStringLiteral("--passphrase"), QStringLiteral("secret"), QStringLiteral("--quick-gen-key"),
         QStringLiteral("Locked <%1>").arg(locked), QStringLiteral("future-default"), QStringLiteral("default"),
         QStringLiteral("never")});
    // A new agent: no passphrase is cached.
    QProcess::execute(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("gpg-agent")});
    return run({QStringLiteral("--batch"), QStringLiteral("--armor"), QStringLiteral("--trust-model"),
                QStringLiteral("always"), QStringLiteral("-r"), locked, QStringLiteral("--encrypt")},
               plaintext);
}

QByteArray GpgTestHome::encryptToAbsentKey(const QByteArray& plaintext) const
{
    const QString other = QStringLiteral("other@tallowin.example");
    run({QStringLiteral("--batch"), QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-gen-key"),
         QStringLiteral("Other <%1>").arg(other), QStringLiteral("future-default"), QStringLiteral("default"),
         QStringLiteral("never")});
    const QByteArray encrypted
        = run({QStringLiteral("--batch"), QStringLiteral("--armor"), QStringLiteral("--trust-model"),
               QStringLiteral("always"), QStringLiteral("-r"), other, QStringLiteral("--encrypt")},
              plaintext);
    // The fingerprint is the tenth colon-separated field of the listing's second line; only the
    // secret key is deleted, so the data encrypted above stays readable by no key here.
    const QByteArray listing = run({QStringLiteral("--with-colons"), QStringLiteral("--list-secret-keys"), other});
    const QString fingerprint = QString::fromUtf8(listing.split('\n').value(1)).section(u':', 9, 9);
    run({QStringLiteral("--batch"), QStringLiteral("--yes"), QStringLiteral("--delete-secret-keys"), fingerprint});
    return encrypted;
}
