#pragma once

#include "imap/ImapAccounts.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class ImapAccountDialog;
class ImapArchiveRun;
class MainFrame;
class ProgressWindow;
class TDm_Ldb;

// "IMAPサーバーからアーカイブ": the account dialog (accounts saved in the
// settings folder, the folder list read from the server off the window's
// thread), then a run on a worker thread with a progress window (folder,
// count, rate, time left, cancel), a closing report, and the archive list
// refreshed.
class ImapArchiveController : public QObject
{
    Q_OBJECT

public:
    ImapArchiveController(MainFrame& window, TDm_Ldb& database);
    ~ImapArchiveController() override;

    void ImapArchiveExecute();
    bool isRunning() const;

    // Tests drive the dialog here instead of its own event loop.
    std::function<void(ImapAccountDialog&)> runDialog;

Q_SIGNALS:
    // A run ended and its report was given: an open list should show what came in.
    void archiveEnded();

private:
    void listFolders(ImapAccountDialog& dialog, const ImapAccount& account);
    // Tells a folder listing still going to close its connection.
    void cancelListing();
    bool saveAccounts(ImapAccountDialog& dialog);
    void startRun(const StoredImapAccount& stored);
    void showProgress(const QString& folder, int done, int total);
    void runEnded();

    MainFrame& m_window;
    TDm_Ldb& m_dm;
    std::unique_ptr<ImapArchiveRun> m_run;
    std::unique_ptr<ProgressWindow> m_progress;
    QString m_runHost;
    qint64 m_folderStartMs = 0;
    QString m_progressFolder;
    // The folder listing's thread, owned here: cancelled when its dialog
    // closes, waited for before the controller goes.
    std::unique_ptr<QThread> m_listing;
    std::shared_ptr<std::atomic<bool>> m_listingCancelled;
    quint64 m_listingNumber = 0;
};
