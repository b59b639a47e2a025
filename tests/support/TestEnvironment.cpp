/*
 * Builds per-test isolation from environment variables and file system state. TestEnvironment
 * saves six variables, points them into its temporary folder and restores or unsets each one when
 * destroyed. The guard classes make a file or folder unwritable or unremovable. As root, whom
 * permission bits do not stop, they use the Linux immutable flag through ioctl; otherwise they use
 * plain permissions, and each undoes only what it managed to set. The free functions set the
 * Firebird lock variable and cap the size of a child's files.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// m_saved follows the same order, so index i saves and restores kVariables[i].
const char* const kVariables[6]
    = {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};

// Reads the inode flags, sets or clears only the immutable bit and writes them back. Returns false
// if the path cannot be opened or either ioctl fails, for example without the needed privilege or
// on a file system lacking the flag.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
} // namespace

TestEnvironment::TestEnvironment()
{
    // An unset variable reads as a null array, which the destructor then unsets rather than sets.
    for (int i = 0; i < 6; ++i)
        m_saved[i] = qgetenv(kVariables[i]);
    const QString r = m_dir.path();
    QDir().mkpath(r + QStringLiteral("/home"));
    QDir().mkpath(r + QStringLiteral("/runtime"));
    // programFolder ends in a slash, so this creates program/config.
    QDir().mkpath(programFolder() + QStringLiteral("config"));
    qputenv("HOME", QFile::encodeName(r + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(r + QStringLiteral("/home/.config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(r + QStringLiteral("/etc-xdg")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(r + QStringLiteral("/home/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(r + QStringLiteral("/home/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(r + QStringLiteral("/runtime")));
    // The runtime folder gets owner-only access, mode 0700.
    QFile::setPermissions(r + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TestEnvironment::~TestEnvironment()
{
    // Variables that were unset before are removed again instead of being left pointing into the
    // deleted temporary folder.
    for (int i = 0; i < 6; ++i) {
        if (m_saved[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], m_saved[i]);
    }
}

QString TestEnvironment::programFolder() const
{
    return m_dir.path() + QStringLiteral("/program/");
}

SettingsFolders TestEnvironment::folders() const
{
    return SettingsFolders::locate(programFolder());
}

void TestEnvironment::writeFile(const QString& path, const QByteArray& bytes)
{
    // A failed open is ignored, and the file is then simply missing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void TestEnvironment::pointAtArchive(const QString& archive) const
{
    // The ini has a MailDB group with an empty Server and DBPath set to the given archive, written
    // into the individual settings folder.
    writeFile(folders().individual + QStringLiteral("/tallowin.ini"),
              QStringLiteral("[MailDB]\nServer=\nDBPath=%1\n").arg(archive).toUtf8());
}

QByteArray TestEnvironment::readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ReadOnlyFile::ReadOnlyFile(const QString& file)
    : m_file(file)
    , m_asRoot(::geteuid() == 0)
{
    // m_active records whether the change worked, so the destructor undoes nothing that was not
    // done.
    m_active = m_asRoot ? setImmutable(file, true) : QFile::setPermissions(file, QFileDevice::ReadOwner);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (!m_active)
        return;
    if (m_asRoot)
        setImmutable(m_file, false);
    else
        QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

UndeletableFolder::UndeletableFolder(const QString& folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    // Root can remove entries whatever the permissions, but an immutable file cannot be unlinked,
    // so the folder holding it cannot be emptied or removed.
    if (::geteuid() == 0) {
        m_lockedFile = QDir(folder).filePath(QStringLiteral("locked.bin"));
        TestEnvironment::writeFile(m_lockedFile, "locked");
        m_active = setImmutable(m_lockedFile, true);
    } else {
        // Without root, a folder whose parent is read-only cannot go.
        TestEnvironment::writeFile(QDir(folder).filePath(QStringLiteral("x")), "x");
        m_parent = QFileInfo(folder).absolutePath();
        // The parent keeps read and search but loses write, so no entry in it, this folder
        // included, can be removed or renamed.
        m_active = QFile::setPermissions(m_parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
}

UndeletableFolder::~UndeletableFolder()
{
    release();
}

void UndeletableFolder::release()
{
    if (!m_active)
        return;
    // m_lockedFile is set only in the root branch, so it tells which undo applies. Clearing
    // m_active makes a second release, or the destructor after release, do nothing.
    if (!m_lockedFile.isEmpty())
        setImmutable(m_lockedFile, false);
    else
        QFile::setPermissions(m_parent, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_active = false;
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder)
    : m_folder(folder)
    , m_asRoot(::geteuid() == 0)
{
    QDir().mkpath(folder);
    // Without root, search permission stays so that files inside can still be opened, but write is
    // removed so that none can be created.
    m_active = m_asRoot ? setImmutable(folder, true)
                        : QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (!m_active)
        return;
    if (m_asRoot)
        setImmutable(m_folder, false);
    else
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void useProcessWideFirebirdLockFolder()
{
    // A function-local static is created on the first call and kept until the process ends, so
    // every call in the run sets the same path.
    static QTemporaryDir folder;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder.path()));
}

void limitFileSize(QProcess& process, qint64 bytes)
{
    // Runs in the child between fork and exec. Ignoring SIGXFSZ turns a write past the limit into
    // an EFBIG error instead of a fatal signal, and the soft and hard limits are both set to
    // bytes.
    process.setChildProcessModifier([bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
}
