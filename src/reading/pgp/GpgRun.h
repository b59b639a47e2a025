#pragma once

#include "reading/pgp/PgpWorkFiles.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

// One runner of GnuPG: a decryption of one input file into one output file,
// in a child process without a console. It reports its end as a signal on
// the user-interface thread, also when that comes long after anyone
// stopped waiting for it.
class GpgRun : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        bool written = false; // GnuPG wrote the plaintext
        int exitCode = -1;
        QString errorText; // GnuPG's own words, or why it could not start
        PgpWorkFiles files;
    };

    explicit GpgRun(QObject* parent = nullptr);

    bool isRunning() const;
    // False when this runner is still busy with an earlier run. A program
    // that cannot be started is reported through finished().
    bool start(const QString& program, const PgpWorkFiles& files);

    // Runs to the end and returns what came of it (the command line).
    static Outcome runToEnd(const QString& program, const PgpWorkFiles& files);

Q_SIGNALS:
    void finished(const GpgRun::Outcome& outcome);

private:
    QPointer<QProcess> m_process;
};
