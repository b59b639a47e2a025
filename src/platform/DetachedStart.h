#pragma once

#include <QString>
#include <QStringList>

// Starts a program that outlives this one and is never waited for (a mail
// client the user keeps using): in a session of its own, with the
// termination signals this program blocks unblocked again, its standard
// streams on /dev/null. Written by hand: QProcess::startDetached passes
// the blocked signal mask on, and a program started with it could not be
// ended with SIGTERM.
bool startDetached(const QString& program, const QStringList& arguments, QString* error = nullptr);
