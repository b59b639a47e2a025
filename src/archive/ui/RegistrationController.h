#pragma once

#include <QObject>

#include <QStringList>
#include <optional>

#include <functional>
#include <memory>

class ArchiveListController;
class QIODevice;
class ReadingController;
class TDm_Ldb;
class MainFrame;

// "DB更新", "メールを開く" and the drop target of the upper pane: messages are
// displayed one after another and stored in the archive, in batch or
// confirm mode.
class RegistrationController : public QObject
{
    Q_OBJECT

public:
    // One dropped message: its name and, when the source has one, its content.
    struct DropItem
    {
        QString name;
        std::function<std::unique_ptr<QIODevice>()> open;
    };

    RegistrationController(MainFrame& window, TDm_Ldb& database, ReadingController& reading,
                           ArchiveListController* list);

    void DBUpdateExecute();
    void MessageOpenExecute();
    void openFiles(const QStringList& files);
    void dropItems(const QList<DropItem>& items);
    // A file given on the command line, or handed over by a second start:
    // shown as a dropped file is.
    void openFile(const QString& path);
    static DropItem fileItem(const QString& path, const QString& shownPath);

    // Tests: something to fail between the index row and the data row.
    std::function<bool()> beforeDataRow;

Q_SIGNALS:
    // A dropped mbox file or Maildir folder, or one given to the program:
    // it is imported, not displayed.
    void mailboxToImport(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool displayFile(const QString& path, const QString& storedName = QString());
    bool displayChosenFile(const QString& path);
    // Empty when the work copy holds the item whole; otherwise what the
    // user is told (the source gave nothing, failed part-way, or the copy
    // could not be written).
    QString copyDropped(const DropItem& item, const QString& workCopy);
    bool askBatch();
    bool askConfirm(int number, const QString& fileName);
    void leaveArchiveList();
    void beginRun(int files);
    void endRun();
    void countSkipped();
    void registerShown();

    // What the "DB更新"s of one multi-file open or drop did, said at its end.
    struct RunTally
    {
        int registered = 0;
        int alreadyStored = 0; // the same message registered again
        int skipped = 0;       // not stored, and said why (no Message-ID or date, a replacement declined)
        int failed = 0;
    };
    std::optional<RunTally> m_run;

    MainFrame& m_window;
    TDm_Ldb& m_dm;
    ReadingController& m_reading;
    ArchiveListController* m_list;
};
