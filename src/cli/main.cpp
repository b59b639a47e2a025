/*
 * Starts a Qt core application, passes runCli every argument after the program name with stdout
 * and stderr streams, and returns its status.
 */
#include "cli/CliCommands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = runCli(arguments, CliStreams{out, err});
    out.flush();
    err.flush();
    return status;
}
