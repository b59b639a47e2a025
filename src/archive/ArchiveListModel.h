#pragma once

#include "archive/ListColumn.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

struct SqlCondition;

// The rows of MAIL_VIEW for the list, newest first.
//
// A large archive stays light: the short columns of every row are read from
// the index table alone and held in memory, each distinct text once; the
// file name (from the data table) and MAILBODY are read only for the rows
// that are drawn, the bodies kept in a bounded cache. Loading every body, or joining every row with the
// data table up front, is what makes a large archive slow to open and heavy
// to hold. The rows are the rows of MAIL_VIEW, newest first.
class ArchiveListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The view's ten columns, in the view's order.
    static const QStringList& columnNames();
    static constexpr int BodyColumn = 9;
    // The whole body text of a row (DisplayRole gives its first part on one line).
    static constexpr int FullTextRole = Qt::UserRole + 1;

    explicit ArchiveListModel(QObject* parent = nullptr);

    // Rows as read, by record: the texts of the columns before the file
    // name (the date's left empty) and the dates as keys. Read on any
    // thread, with any connection, and handed to a list to show.
    static constexpr int kReadColumns = 8;
    struct Rows
    {
        ListColumn texts[kReadColumns];
        QList<qint64> dateKeys;
    };
    // The rows meeting the condition (all without one); false with the
    // driver's error.
    static bool read(const QSqlDatabase& db, const SqlCondition* where, Rows* rows, QString* error = nullptr);
    // Shows rows read elsewhere; what is drawn later (names, bodies) is read
    // through db. The order of the last sort() holds again; before any,
    // newest first.
    void show(Rows rows, const QSqlDatabase& db);

    // read() and show() with the same connection.
    bool load(const QSqlDatabase& db, const SqlCondition* where = nullptr, QString* error = nullptr);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The last sort(); -1 before any (newest first).
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    QString messageId(int row) const;
    QDateTime messageDate(int row) const;
    int columnOf(const QString& fieldName) const;
    // A row's whole value of a column by field name ("MESSAGE_SUBJECT").
    QString value(int row, const QString& fieldName) const;
    QString bodyText(int row) const;
    QString fileName(int row) const;
    // Reads every row's file name at once (for sorting by it, or listing
    // them all).
    // False (and read again next time) when the archive could not be read:
    // a name left empty must not look like a message without a file.
    bool loadAllFileNames(QString* error = nullptr);

private:
    static constexpr int FileNameColumn = kReadColumns;
    static constexpr int DateColumn = 1;

    quint32 record(int row) const { return m_order.at(row); }
    void resetRows();
    // The current order, re-sorted (stably) by m_sortColumn.
    void sortRows();
    void sortByRank(const QList<quint32>& byRecord);

    QSqlDatabase m_db;
    int m_sortColumn = -1; // -1: newest first
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    // By record (the order rows were read in): the texts of the columns
    // before the file name (the date's unused), the dates as wall-clock
    // milliseconds; m_order maps a row of the list to its record.
    ListColumn m_texts[FileNameColumn];
    QList<qint64> m_dateKeys;
    QList<quint32> m_order;
    mutable QHash<quint32, QString> m_fileNames; // read when drawn, or all at once
    bool m_allFileNamesRead = false;
    mutable QCache<QString, QString> m_bodies;
};
