/*
 * Declares a QObject that holds unowned references to the main window, the archive database, the
 * archive list and the reading controller, so it must not outlive them. Three public entry points
 * run its actions, helped by an export pattern and a remembered start folder.
 */
#pragma once

#include <QObject>

class ArchiveListController;
class MainFrame;
class ReadingController;
class TDm_Ldb;

// What acts on archived messages and on the message on display:
// "メッセージファイルのエクスポート", "メッセージの削除" and "メールを保存する".
class ExportDeletionController : public QObject
{
    Q_OBJECT

public:
    ExportDeletionController(MainFrame& window, TDm_Ldb& database, ArchiveListController& list,
                             ReadingController& reading);

    void ExprtMsgFileExecute();
    void DelMsgDatExecute();
    void MessageSaveExecute();

private:
    QString exportPattern();
    QString startFolder() const;
    void rememberFolder(const QString& target);
    void saveDisplayedFromArchive();
    void saveDisplayedFile();

    MainFrame& m_window;
    TDm_Ldb& m_dm;
    ArchiveListController& m_list;
    ReadingController& m_reading;
};
