#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class MainFrame;
class TDm_Ldb;

// "メールボックスの取り込み": an mbox file or a Maildir folder, chosen from the
// ファイル menu or dropped on the upper pane, registered message by message
// with a progress dialog that can cancel; the archive list is refreshed
// afterwards.
class MailboxImportController : public QObject
{
    Q_OBJECT

public:
    MailboxImportController(MainFrame& window, TDm_Ldb& database);

    void MailboxImportExecute();
    // One import at a time: a mailbox handed over while one runs (a second
    // drop, a file given to a second start) waits its turn.
    void importMailbox(const QString& path);

Q_SIGNALS:
    // An import ended: an open archive list should show what came in.
    void importEnded();

private:
    void runImport(const QString& path);

    MainFrame& m_window;
    TDm_Ldb& m_dm;
    QStringList m_waiting;
    bool m_running = false;
};
