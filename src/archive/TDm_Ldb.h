#pragma once

#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveTarget.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ColonFreeAlias;
class ChildProcessRunner;

// The archive database module: the connection, the list over MAIL_VIEW,
// the data query, the general statement object and the monitoring read.
// Every statement commits on its own.
class TDm_Ldb : public QObject
{
    Q_OBJECT

public:
    struct OdsVersion
    {
        int major = 0;
        int minor = 0;
    };

    struct MonitorRow
    {
        QString databaseName;
        OdsVersion ods;
    };

    struct StartupResult
    {
        bool connected = false; // DBConnect may be enabled
        bool upgraded = false;  // the upgrade tool ran
        QString caption;
        QString error; // why the connection failed, for the status bar
    };

    struct MessageData
    {
        QString fileName;
        QString fileExt;
        QByteArray bytes;
    };

    // programFolder: the folder whose "firebird" sub-folder may hold the
    // engine's tools. runner: the child-process runner that sets TerminateState.
    TDm_Ldb(ChildProcessRunner& runner, const QString& programFolder, QObject* parent = nullptr);
    ~TDm_Ldb() override;

    // Points the connection at a database (closing it first) and returns
    // the caption that names it.
    QString pointConnection(const ArchiveTarget& target);
    const ArchiveTarget& target() const { return m_target; }
    QString caption() const { return m_caption; }

    // Opens the pointed database silently, upgrading an old on-disk
    // structure on the way.
    StartupResult connectAtStartup(const ArchiveTarget& target);

    bool open(QString* error = nullptr);
    // Releases every query first: an unfinished SELECT keeps a transaction
    // open and the close would silently fail.
    void close();
    bool isOpen() const;

    // Opens and closes a connection to the target. The connection is left
    // closed either way.
    bool checkConnection(const ArchiveTarget& target, QString* error = nullptr);

    std::optional<MonitorRow> readMonitor(QString* error = nullptr);
    // Tests put a stand-in here to report another on-disk structure.
    void setOdsProbe(std::function<std::optional<OdsVersion>()> probe) { m_odsProbe = std::move(probe); }
    static bool needsUpgrade(const OdsVersion& ods) { return ods.major == 13 && ods.minor == 0; }
    QString upgradeToolPath() const;
    // Converts the database's on-disk structure with the upgrade tool and
    // waits for it (the connection closed).
    void upgrade(const QString& databasePath);
    QStringList upgradeToolArguments(const QString& databasePath) const;

    // The list dataset: the whole of MAIL_VIEW, newest first.
    static QString listSql();
    bool openList(QString* error = nullptr);
    // Closing keeps the filter, so that the list opens again as narrow as
    // it was (after a deletion); the "DB接続" toggle clears it.
    void closeList();
    bool isListOpen() const;
    // Narrows the list to the filter's rows (opening it when it is closed);
    // the filter stays until cleared.
    bool filterList(const ArchiveFilter& filter, QString* error = nullptr);
    // A search in two halves, for one read on a worker's own connection:
    // the rows read here (the body index and the rows in one snapshot),
    // then shown by the window's connection, which takes the filter on.
    std::optional<ArchiveListModel::Rows> readSearch(const ArchiveFilter& filter, QString* error = nullptr);
    void showSearch(const ArchiveFilter& filter, ArchiveListModel::Rows rows);
    void clearListFilter() { m_listFilter.reset(); }
    bool isListFiltered() const { return m_listFilter.has_value(); }
    const std::optional<ArchiveFilter>& listFilter() const { return m_listFilter; }
    ArchiveListModel* FDTbl1() const { return m_list.get(); }

    // The data query: the stored file of one message.
    static QString dataQuerySql();
    std::optional<MessageData> fetchMessageData(const QString& messageId, const QDateTime& messageDate,
                                                QString* error = nullptr);

    // The general statement object, for inserts, updates and deletes. It
    // is the module's own, so that closing can release it.
    QSqlQuery& FDQry();
    QSqlDatabase database() const;

    // Whether the open archive carries the body index; asked once per
    // opening (a rebuild adds it to an open archive: ask again then).
    bool hasBodyIndex();
    void forgetBodyIndexState()
    {
        m_bodyIndex.reset();
        m_attachmentIndex.reset();
    }
    // Whether the open archive keeps its messages' attachment words.
    bool hasAttachmentIndex();
    // Counting the documents no segment holds costs about as much as a
    // registration, so a merge is looked into once per so many.
    static constexpr int kMergeCheckInterval = 64;
    void countBodyIndexWrite() { ++m_bodyIndexWrites; }
    // True once per kMergeCheckInterval counted registrations.
    bool bodyIndexMergeDue();
    // Where a due merge runs: on this connection when none is set (the
    // command line, a worker), else by this (the window: on a thread of
    // its own).
    void setMergeElsewhere(std::function<void()> merge) { m_mergeElsewhere = std::move(merge); }
    // Run by a search between reading the body index and reading the rows
    // (for tests: another connection's merge committed in between).
    void setBetweenSearchReads(std::function<void()> hook) { m_betweenSearchReads = std::move(hook); }
    const std::function<void()>& mergeElsewhere() const { return m_mergeElsewhere; }

Q_SIGNALS:
    void captionChanged(const QString& caption);

private:
    void dropAlias(QSqlDatabase& db);

    ChildProcessRunner& m_runner;
    QString m_programFolder;
    QString m_connectionName;
    ArchiveTarget m_target;
    std::unique_ptr<ColonFreeAlias> m_alias; // while open, for a file name with ":"
    QString m_caption = kNoDatabaseCaption;
    std::unique_ptr<ArchiveListModel> m_list;
    std::unique_ptr<QSqlQuery> m_statement; // FDQry
    std::unique_ptr<QSqlQuery> m_dataQuery; // FDQryDat
    bool m_listOpen = false;
    std::optional<ArchiveFilter> m_listFilter;
    std::function<std::optional<OdsVersion>()> m_odsProbe;
    std::optional<bool> m_bodyIndex;
    std::optional<bool> m_attachmentIndex;
    int m_bodyIndexWrites = 0;
    std::function<void()> m_mergeElsewhere;
    std::function<void()> m_betweenSearchReads;
};
