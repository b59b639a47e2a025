#pragma once

#include "reading/pgp/GpgRun.h"
#include "reading/pgp/PgpWorkFiles.h"
#include "reading/ui/ReadingExtensions.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

class MainFrame;
class MimeMessage;
class QAction;
class ReadingController;

// OpenPGP mail through GnuPG: the inline and header-less decryptions the
// display calls, and the list commands "GnuPG復号" and "GnuPG復号して保存".
//
// Each path has its own runner; every wait polls TerminateState and ends
// when the runner's end handler has shown or saved the plaintext, or when
// the watchdog gives up. A run the watchdog gave up on still shows its
// plaintext when it ends later.
class PgpController : public QObject, public BodyDecryption
{
    Q_OBJECT

public:
    PgpController(MainFrame& window, ReadingController& reading);

    // The display's hooks; false ends the display (GnuPG is not set up).
    bool decryptInline(const QStringList& bodyLines) override;
    bool decryptHeaderless(const QString& headerBlock) override;
    bool leftEncrypted() const override { return m_leftEncrypted; }

    void DecryptGpgExecute();
    void SaveToDiskDGpgExecute();
    void DecryptGpgA1Execute();
    void SaveToDiskD1GpgExecute();
    void SaveToDiskD2GpgExecute();

    // Tests shorten the watchdog (75 s).
    QTimer Timer1;

    // The work files of the run in progress (or of the last one).
    PgpWorkFiles workFiles() const { return m_files; }

private:
    enum class Waiting { Full, Ascii };

    void showUndecrypted(const QString& text, const QString& whatToSet);
    bool m_leftEncrypted = false;

    QAction* SaveToDiskD1Gpg = nullptr;
    QAction* SaveToDiskD2Gpg = nullptr;

    QString gpgPath() const;
    QString delimiter();
    bool runAndWait(GpgRun& runner, Waiting text);
    void ended(const GpgRun::Outcome& outcome);
    void Timer1Timer();
    bool writeInput(const QByteArray& input);
    bool saveSelectedAttachment(const MimeMessage& message, const QString& caption);
    bool saveListedAttachment(const QString& caption);
    bool armourTest();
    void listDecrypted(const MimeMessage* message);
    void saveDecryptedText(const QString& text, const QString& caption);
    QByteArray takeOutput();

    void FileRunnerTerminate(const GpgRun::Outcome& outcome);
    void ShowRunnerTerminate(const GpgRun::Outcome& outcome);
    void SaveRunner1Terminate(const GpgRun::Outcome& outcome);
    void SaveRunner2Terminate(const GpgRun::Outcome& outcome);

    MainFrame& m_window;
    ReadingController& m_reading;
    GpgRun m_fileRunner;
    GpgRun m_inlineRunner;
    GpgRun m_showRunner;
    GpgRun m_saveRunner1;
    GpgRun m_saveRunner2;
    PgpWorkFiles m_files; // MLItemFileStr, DcrMLItemFileStr
    bool JISFlg = false;
    QString m_saveCaption; // the item whose decryption is saved

    // Which display a run was started for, and how its text is read: a
    // result that comes when another message is shown belongs to no pane.
    struct RunFor
    {
        quint64 display = 0;
        bool jis = false;
    };
    QHash<const GpgRun*, RunFor> m_runFor;
    bool isStale(const QObject* runner) const;
    bool m_waiting = false;
    bool m_gaveUp = false;
    GpgRun::Outcome m_outcome;
};
