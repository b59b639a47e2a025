#include "platform/DetachedStart.h"

#include "platform/ChildSetup.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void execOrReport(const QByteArray& program, const std::vector<QByteArray>& arguments, int report)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.constData()));
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    execvp(program.constData(), argv.data());
    const int failure = errno;
    (void)!::write(report, &failure, sizeof failure);
    _exit(127);
}

} // namespace

bool startDetached(const QString& program, const QStringList& arguments, QString* error)
{
    // Everything the children need is made before fork: after it, only
    // async-signal-safe calls.
    const QByteArray file = QFile::encodeName(program);
    std::vector<QByteArray> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toLocal8Bit());
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const pid_t middle = fork();
    if (middle < 0) {
        const int failure = errno;
        close(report[0]);
        close(report[1]);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failure));
        return false;
    }
    if (middle == 0) {
        // The middle child starts the program and ends at once, so that
        // the program is nobody's child here and never a zombie.
        close(report[0]);
        prepareChildProcess();
        setsid();
        const pid_t program = fork();
        if (program == 0)
            execOrReport(file, args, report[1]);
        _exit(program < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) { }
    int failure = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // End of file: the program replaced the child; bytes: exec's errno.
    if (got == sizeof failure || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(got == sizeof failure ? failure : ECHILD));
        return false;
    }
    return true;
}
