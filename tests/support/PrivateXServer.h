#pragma once

#include <QByteArray>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// A private X server for one test, on a display number it chooses itself.
struct PrivateXServer
{
    pid_t pid = -1;
    int numberPipe = -1;
    QByteArray display;

    bool start(const char* screen = "640x480x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            // Xvfb writes its display number to standard output, the pipe.
            close(fds[0]);
            dup2(fds[1], 1);
            execlp("Xvfb", "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen,
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The pipe stays open while the server runs: Xvfb writes the number
        // and its line end in two writes, the read may return after the
        // first, and a closed pipe makes the second fatal to the server (a
        // CI run lost its server so before the test could connect).
        numberPipe = fds[0];
        char buffer[16] = {};
        const ssize_t n = read(numberPipe, buffer, sizeof buffer - 1);
        if (n <= 0)
            return false;
        display = ':' + QByteArray(buffer, int(n)).trimmed();
        return true;
    }
    ~PrivateXServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (numberPipe >= 0)
            close(numberPipe);
    }
};
