#include "archive/ArchiveListModel.h"

#include "archive/ArchiveFilter.h"
#include "reading/MessageIndex.h"

#include <QCollator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Up to this many rows, file names are asked for by the rows' IDs, so
// many to a query; beyond it the whole table is read once.
constexpr int kRowsAskedByTheirIds = 10000;
constexpr int kIdsAQuery = 200;

QString cacheKey(const QString& id, const QDateTime& date)
{
    return id + u'\x1f' + date.toString(Qt::ISODateWithMs);
}

constexpr qint64 kMsecsPerDay = 24 * 60 * 60 * 1000;

// The stored wall-clock time as one number: ordered as the database orders
// the column, and far cheaper to keep and compare than a QDateTime, which
// works out its offset from UTC.
qint64 dateKey(const QDateTime& date)
{
    if (!date.isValid())
        return std::numeric_limits<qint64>::min();
    return date.date().toJulianDay() * kMsecsPerDay + date.time().msecsSinceStartOfDay();
}

QDateTime dateOfKey(qint64 key)
{
    if (key == std::numeric_limits<qint64>::min())
        return {};
    const qint64 day = key >= 0 ? key / kMsecsPerDay : -((-key + kMsecsPerDay - 1) / kMsecsPerDay);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(key - day * kMsecsPerDay)));
}

} // namespace

const QStringList& ArchiveListModel::columnNames()
{
    static const QStringList names{QStringLiteral("MESSAGE_ID"),       QStringLiteral("MESSAGE_DATE"),
                                   QStringLiteral("ACCOUNT_KEY"),      QStringLiteral("SENDER_NAME"),
                                   QStringLiteral("SENDER_ADDRESS"),   QStringLiteral("RECIEVE_NAME"),
                                   QStringLiteral("RECIEVE_ADDRESS"),  QStringLiteral("MESSAGE_SUBJECT"),
                                   QStringLiteral("MESSAGE_FILENAME"), QStringLiteral("MAILBODY")};
    return names;
}

ArchiveListModel::ArchiveListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_bodies(8 * 1024 * 1024) // characters of body text kept
{ }

namespace {

// Appends the rows of one select; false with the driver's error.
bool readRows(QSqlQuery& query, const QString& sql, const SqlCondition* where, QSet<QPair<QString, QDateTime>>* seen,
              ArchiveListModel::Rows* rows, QString* error)
{
    constexpr int kDateColumn = 1;
    bool ok = query.prepare(sql);
    if (ok && where) {
        for (const QVariant& value : where->values)
            query.addBindValue(value);
    }
    if (!ok || !query.exec()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        const QDateTime date = query.value(kDateColumn).toDateTime();
        if (seen) {
            const QPair<QString, QDateTime> key{query.value(0).toString(), date};
            if (seen->contains(key))
                continue;
            seen->insert(key);
        }
        for (int c = 0; c < ArchiveListModel::kReadColumns; ++c) {
            if (c != kDateColumn)
                rows->texts[c].append(query.value(c).toString());
        }
        rows->dateKeys.append(dateKey(date));
    }
    // A select that ended on an error (a cancelled search) is no result.
    if (query.lastError().isValid()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    query.finish();
    return true;
}

} // namespace

bool ArchiveListModel::read(const QSqlDatabase& db, const SqlCondition* where, Rows* rows, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // MAIL_VIEW lists every index row; its file name comes from the data
    // table and is read when needed. Sorting in memory is cheaper than
    // walking the date index row by row.
    // The search narrows the rows in the database, so that the bodies it
    // looks into are never brought into the list.
    const QString columns = columnNames().mid(0, kReadColumns).join(QStringLiteral(", "));
    QStringList selects;
    if (!where)
        selects << QStringLiteral("select %1 from Message_IdxTbl").arg(columns);
    else if (!where->sources)
        selects << QStringLiteral("select %1 from Message_IdxTbl where %2").arg(columns, where->sql);
    else {
        for (const QString& source : *where->sources)
            selects << QStringLiteral("select %1 from %2 where %3").arg(columns, source, where->sql);
    }
    // Rows that come from several selects are listed once.
    QSet<QPair<QString, QDateTime>> keys;
    QSet<QPair<QString, QDateTime>>* seen = where && where->sources ? &keys : nullptr;
    for (const QString& sql : selects) {
        if (!readRows(query, sql, where, seen, rows, error))
            return false;
    }
    for (ListColumn& column : rows->texts)
        column.finishLoading();
    rows->dateKeys.squeeze();
    return true;
}

void ArchiveListModel::show(Rows rows, const QSqlDatabase& db)
{
    beginResetModel();
    m_db = db;
    resetRows();
    for (int c = 0; c < kReadColumns; ++c)
        m_texts[c] = std::move(rows.texts[c]);
    m_dateKeys = std::move(rows.dateKeys);
    m_order.resize(m_dateKeys.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    // Newest first.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](quint32 a, quint32 b) { return m_dateKeys.at(a) > m_dateKeys.at(b); });
    if (m_sortColumn >= 0)
        sortRows();
    endResetModel();
}

bool ArchiveListModel::load(const QSqlDatabase& db, const SqlCondition* where, QString* error)
{
    Rows rows;
    if (!read(db, where, &rows, error)) {
        clear();
        return false;
    }
    show(std::move(rows), db);
    return true;
}

void ArchiveListModel::resetRows()
{
    for (ListColumn& column : m_texts)
        column.clear();
    m_dateKeys.clear();
    m_order.clear();
    m_fileNames.clear();
    m_allFileNamesRead = false;
    m_bodies.clear();
}

void ArchiveListModel::clear()
{
    beginResetModel();
    resetRows();
    m_db = QSqlDatabase();
    endResetModel();
}

int ArchiveListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int ArchiveListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnNames().size());
}

QString ArchiveListModel::bodyText(int row) const
{
    if (row < 0 || row >= m_order.size())
        return {};
    const QString id = messageId(row);
    const QDateTime date = messageDate(row);
    const QString key = cacheKey(id, date);
    if (const QString* cached = m_bodies.object(key))
        return *cached;
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral("select MailBody from Message_IdxTbl where Message_ID = :id and Message_Date = :date"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":date"), date);
    QString body;
    if (query.exec() && query.next())
        body = query.value(0).toString();
    query.finish();
    m_bodies.insert(key, new QString(body), qMax<qsizetype>(1, body.size()));
    return body;
}

QString ArchiveListModel::fileName(int row) const
{
    if (row < 0 || row >= m_order.size())
        return {};
    const quint32 r = record(row);
    const auto known = m_fileNames.constFind(r);
    if (known != m_fileNames.cend() || m_allFileNamesRead)
        return known != m_fileNames.cend() ? known.value() : QString();
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral("select Message_FileName from Message_DatTBL where Message_ID = :id and Message_Date = :date"));
    query.bindValue(QStringLiteral(":id"), messageId(row));
    query.bindValue(QStringLiteral(":date"), messageDate(row));
    QString name;
    if (query.exec() && query.next())
        name = query.value(0).toString();
    query.finish();
    m_fileNames.insert(r, name);
    return name;
}

bool ArchiveListModel::loadAllFileNames(QString* error)
{
    if (m_allFileNamesRead)
        return true;
    bool ok = true;
    QHash<QString, QString> names;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (m_order.size() > kRowsAskedByTheirIds) {
        ok = query.exec(QStringLiteral("select Message_ID, Message_Date, Message_FileName from Message_DatTBL"));
        while (ok && query.next())
            names.insert(cacheKey(query.value(0).toString(), query.value(1).toDateTime()), query.value(2).toString());
    } else {
        // A search's rows are asked for by their IDs, a chunk at a time:
        // a few matches never read the names of the whole archive.
        for (int from = 0; from < m_order.size(); from += kIdsAQuery) {
            const int count = qMin<int>(kIdsAQuery, int(m_order.size()) - from);
            QStringList marks(count, QStringLiteral("?"));
            query.prepare(QStringLiteral("select Message_ID, Message_Date, Message_FileName from Message_DatTBL "
                                         "where Message_ID in (%1)")
                              .arg(marks.join(u',')));
            for (int row = from; row < from + count; ++row)
                query.addBindValue(messageId(row));
            ok = query.exec();
            if (!ok)
                break;
            while (query.next())
                names.insert(cacheKey(query.value(0).toString(), query.value(1).toDateTime()),
                             query.value(2).toString());
        }
    }
    if (ok && query.lastError().isValid())
        ok = false; // the rows ended on an error, not at their end
    if (!ok && error)
        *error = query.lastError().text();
    query.finish();
    m_fileNames.clear();
    for (int row = 0; row < m_order.size(); ++row) {
        const QString name = names.value(cacheKey(messageId(row), messageDate(row)));
        if (!name.isEmpty())
            m_fileNames.insert(record(row), name);
    }
    m_allFileNamesRead = ok;
    return ok;
}

QVariant ArchiveListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_order.size())
        return {};
    if (role != Qt::DisplayRole && role != FullTextRole)
        return {};
    const int column = index.column();
    if (column == FileNameColumn)
        return fileName(index.row());
    if (column == BodyColumn) {
        if (role == FullTextRole)
            return bodyText(index.row());
        QString shown = bodyText(index.row()).left(200);
        shown.replace(u'\n', u' ');
        return shown;
    }
    if (column == DateColumn)
        return MessageFields::formatMessageDate(messageDate(index.row()));
    return m_texts[column].at(record(index.row())).toString();
}

QVariant ArchiveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return columnNames().value(section);
    return section + 1;
}

void ArchiveListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnNames().size())
        return;
    Q_EMIT layoutAboutToBeChanged();
    m_sortColumn = column;
    m_sortOrder = order;
    sortRows();
    Q_EMIT layoutChanged();
}

void ArchiveListModel::sortRows()
{
    const int column = m_sortColumn;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // Every sort compares numbers: the dates as they are, texts by their
    // place among the column's distinct texts in the collator's order, so
    // that the collator compares each distinct text only a few times.
    QList<quint32> byRecord;
    if (column == FileNameColumn) {
        loadAllFileNames();
        ListColumn names;
        for (qsizetype r = 0; r < m_dateKeys.size(); ++r)
            names.append(m_fileNames.value(quint32(r)));
        const QList<quint32> rank = names.ranks(collator);
        byRecord.resize(m_dateKeys.size());
        for (qsizetype r = 0; r < byRecord.size(); ++r)
            byRecord[r] = rank.at(names.textOf(r));
    } else if (column != DateColumn && column != BodyColumn) {
        const ListColumn& texts = m_texts[column];
        const QList<quint32> rank = texts.ranks(collator);
        byRecord.resize(texts.size());
        for (qsizetype r = 0; r < byRecord.size(); ++r)
            byRecord[r] = rank.at(texts.textOf(r));
    }
    QList<QString> bodies;
    if (column == BodyColumn) {
        // The only sort that needs every body; each read once for it, and
        // compared whole.
        bodies.resize(m_order.size());
        for (int row = 0; row < m_order.size(); ++row)
            bodies[record(row)] = bodyText(row);
    }
    if (!byRecord.isEmpty()) {
        sortByRank(byRecord);
        return;
    }
    const auto less = [&](quint32 a, quint32 b) {
        if (column == DateColumn)
            return m_dateKeys.at(a) < m_dateKeys.at(b);
        return collator.compare(bodies.at(a), bodies.at(b)) < 0;
    };
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), less);
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&](quint32 a, quint32 b) { return less(b, a); });
}

// A stable counting sort of the rows by their records' ranks: comparing a
// million rows' ranks pair by pair took longer than ranking the texts.
// Rows of equal rank keep their order, either way round.
void ArchiveListModel::sortByRank(const QList<quint32>& byRecord)
{
    const quint32 top = *std::max_element(byRecord.cbegin(), byRecord.cend());
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    const auto keyOf = [&](quint32 record) { return ascending ? byRecord.at(record) : top - byRecord.at(record); };
    QList<quint32> start(qsizetype(top) + 2, 0);
    for (const quint32 record : std::as_const(m_order))
        ++start[keyOf(record) + 1];
    for (qsizetype k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    QList<quint32> sorted(m_order.size());
    for (const quint32 record : std::as_const(m_order))
        sorted[start[keyOf(record)]++] = record;
    m_order = std::move(sorted);
}

QString ArchiveListModel::messageId(int row) const
{
    return row >= 0 && row < m_order.size() ? m_texts[0].at(record(row)).toString() : QString();
}

QDateTime ArchiveListModel::messageDate(int row) const
{
    return row >= 0 && row < m_order.size() ? dateOfKey(m_dateKeys.at(record(row))) : QDateTime();
}

int ArchiveListModel::columnOf(const QString& fieldName) const
{
    return int(columnNames().indexOf(fieldName.toUpper()));
}

QString ArchiveListModel::value(int row, const QString& fieldName) const
{
    const int column = columnOf(fieldName);
    if (row < 0 || row >= m_order.size() || column < 0)
        return {};
    return data(index(row, column), FullTextRole).toString();
}
