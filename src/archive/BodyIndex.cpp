#include "archive/BodyIndex.h"

#include "archive/ArchiveFilter.h"
#include "archive/AttachmentIndex.h"
#include "archive/BodyGrams.h"
#include "archive/RadixSort.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace BodyIndex {

namespace {

using BodyGrams::Gram;

// 1,024 buckets a segment.
constexpr int kBucketBits = 10;
// Characters of one list handed to Body_Numbers: a string literal of the
// UTF8 connection holds at most 16,383.
constexpr qsizetype kNumberListChars = 16000;
// Up to this many candidates are always fetched by number; beyond it, only
// when they are under half the archive: a candidate costs the database
// about as much as LIKE reading its body, and a scan reads every body once.
constexpr qsizetype kFewCandidates = 2000;

int bucketOf(Gram gram)
{
    // Multiplicative hashing: neighbouring kana and kanji spread over buckets.
    return int((gram * 2654435761u) >> (32 - kBucketBits));
}

QString failed(const QSqlQuery& query)
{
    return query.lastError().text();
}

// Grams of documents on their way into one segment. Each entry is one
// 64-bit key: the bucket (10 bits), the gram (32) and the document's place
// in the segment (22); documents come in ascending order and a stable sort
// on bucket and gram keeps them so within each gram's list.
class SegmentBuilder
{
public:
    void add(qint64 document, const QList<Gram>& grams)
    {
        const auto index = quint64(m_documents.size());
        m_documents.append(document);
        for (const Gram gram : grams)
            m_entries.append(entryOf(gram, index));
        m_entries.append(entryOf(BodyGrams::kTriplesRecorded, index));
    }
    bool isEmpty() const { return m_documents.isEmpty(); }
    qsizetype size() const { return m_documents.size(); }
    const QList<qint64>& documents() const { return m_documents; }

    // One row per bucket that holds a gram.
    bool write(const QSqlDatabase& db, int segment, QString* error)
    {
        radixSortFromBit(m_entries, kGramShift);
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("insert into Body_Segment (Seg_Bucket, Seg_No, Seg_Postings) values (?, ?, ?)"));
        qsizetype i = 0;
        while (i < m_entries.size()) {
            const int bucket = int(m_entries.at(i) >> kBucketShift);
            QList<BodyGrams::Posting> postings;
            while (i < m_entries.size() && int(m_entries.at(i) >> kBucketShift) == bucket) {
                const Gram gram = gramOf(m_entries.at(i));
                BodyGrams::Posting posting{gram, {}};
                for (; i < m_entries.size() && gramOf(m_entries.at(i)) == gram; ++i)
                    posting.documents.append(quint64(m_documents.at(qsizetype(m_entries.at(i) & kIndexMask))));
                postings.append(std::move(posting));
            }
            insert.addBindValue(bucket);
            insert.addBindValue(segment);
            insert.addBindValue(BodyGrams::encodeBucket(postings));
            if (!insert.exec()) {
                *error = failed(insert);
                return false;
            }
        }
        return true;
    }

private:
    static constexpr int kGramShift = 22;
    static constexpr int kBucketShift = 54;
    static constexpr quint64 kIndexMask = (quint64(1) << kGramShift) - 1;
    static_assert(kBucketShift - kGramShift == 32 && kBucketShift + kBucketBits == 64);
    static Gram gramOf(quint64 entry) { return Gram(entry >> kGramShift); }
    static quint64 entryOf(Gram gram, quint64 index)
    {
        return quint64(bucketOf(gram)) << kBucketShift | quint64(gram) << kGramShift | index;
    }

    QList<qint64> m_documents; // ascending
    QList<quint64> m_entries;
};

std::optional<int> nextSegmentNumber(const QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select next value for Body_Segment_Seq from rdb$database")) || !query.next()) {
        *error = failed(query);
        return std::nullopt;
    }
    return query.value(0).toInt();
}

bool writeSegment(const QSqlDatabase& db, SegmentBuilder& builder, QString* error)
{
    const std::optional<int> segment = nextSegmentNumber(db, error);
    return segment && builder.write(db, *segment, error);
}

bool runAll(const QSqlDatabase& db, const QStringList& statements, QString* error)
{
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            *error = failed(query);
            return false;
        }
    }
    return true;
}

QList<qint64> intersection(const QList<qint64>& a, const QList<qint64>& b)
{
    QList<qint64> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

QList<qint64> unionOf(const QList<qint64>& a, const QList<qint64>& b)
{
    QList<qint64> out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// What the index says about a set of grams, segment by segment: the
// documents holding each, and whether the segment records threes.
struct SegmentLookup
{
    QHash<Gram, QList<qint64>> holding;
    bool triples = false;
};
using Lookup = QHash<int, SegmentLookup>;

bool readSegments(const QSqlDatabase& db, const QList<Gram>& grams, Lookup& lookup)
{
    QHash<int, QList<Gram>> byBucket;
    for (const Gram gram : grams)
        byBucket[bucketOf(gram)].append(gram);
    byBucket[bucketOf(BodyGrams::kTriplesRecorded)].append(BodyGrams::kTriplesRecorded);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select Seg_No, Seg_Postings from Body_Segment where Seg_Bucket = ?"));
    for (auto it = byBucket.cbegin(); it != byBucket.cend(); ++it) {
        query.addBindValue(it.key());
        if (!query.exec())
            return false;
        while (query.next()) {
            SegmentLookup& segment = lookup[query.value(0).toInt()];
            const QByteArray bucket = query.value(1).toByteArray();
            for (const Gram gram : it.value()) {
                const std::optional<QList<quint64>> documents = BodyGrams::findInBucket(bucket, gram);
                if (!documents)
                    return false;
                if (gram == BodyGrams::kTriplesRecorded) {
                    segment.triples = !documents->isEmpty();
                    continue;
                }
                QList<qint64>& holding = segment.holding[gram];
                for (const quint64 document : *documents) {
                    if (document > quint64(std::numeric_limits<qint64>::max()))
                        return false;
                    holding.append(qint64(document));
                }
            }
        }
    }
    return true;
}

std::optional<qint64> countOf(const QSqlDatabase& db, const QString& table, QString* error = nullptr)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select count(*) from %1").arg(table)) || !query.next()) {
        if (error)
            *error = failed(query);
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

// Adds a document to the segment on its way; writes the segment once full.
bool addDocument(const QSqlDatabase& db, SegmentBuilder& builder, qint64 number, const QString& body, qint64* segments,
                 QString* error)
{
    builder.add(number, BodyGrams::ofText(body));
    if (builder.size() < kSegmentDocuments)
        return true;
    if (!writeSegment(db, builder, error))
        return false;
    builder = SegmentBuilder();
    ++*segments;
    return true;
}

bool writeLastSegment(const QSqlDatabase& db, SegmentBuilder& builder, qint64* segments, QString* error)
{
    if (builder.isEmpty())
        return true;
    ++*segments;
    return writeSegment(db, builder, error);
}

// A document's words are its body's and, where the archive keeps them,
// its attachments': a search that includes attachments finds its
// candidates here, and LIKE decides among them. The attachments are read
// for the messages that have any, one query each: a LIST() of their blobs
// in the select made temporary blobs in the database file, which grew by
// the attachments' size at every merge.
class DocumentWords
{
public:
    explicit DocumentWords(const QSqlDatabase& db)
        : m_attachments(AttachmentIndex::isPresent(db))
        , m_query(db)
    {
        m_query.setForwardOnly(true);
        if (m_attachments)
            m_query.prepare(AttachmentIndex::wordsSql());
    }

    // The select's columns from Message_IdxTbl: body, key and whether
    // there are attachments (four columns).
    QString columns() const
    {
        return QStringLiteral("MailBody, Message_ID, Message_Date, ")
            + (m_attachments ? AttachmentIndex::presenceExpression() : QStringLiteral("0"));
    }

    std::optional<QString> of(const QSqlQuery& row, int bodyColumn, QString* error)
    {
        QString words = row.value(bodyColumn).toString();
        if (row.value(bodyColumn + 3).toInt() == 0)
            return words;
        m_query.addBindValue(row.value(bodyColumn + 1));
        m_query.addBindValue(row.value(bodyColumn + 2));
        if (!m_query.exec()) {
            *error = failed(m_query);
            return std::nullopt;
        }
        while (m_query.next())
            words += u'\n' + m_query.value(0).toString() + u'\n' + m_query.value(1).toString();
        m_query.finish();
        return words;
    }

private:
    bool m_attachments;
    QSqlQuery m_query;
};

// Reads the bodies of every numbered document, in the order of their
// numbers, into segments.
bool readNumberedBodies(const QSqlDatabase& db, qint64* documents, qint64* segments, QString* error,
                        const std::function<void(qint64)>& progress)
{
    QSqlQuery bodies(db);
    bodies.setForwardOnly(true);
    DocumentWords words(db);
    if (!bodies.exec(QStringLiteral("select Doc_No, %1 from Body_Doc join Message_IdxTbl on Message_ID = "
                                    "Doc_Message_ID and Message_Date = Doc_Message_Date order by Doc_No")
                         .arg(words.columns()))) {
        *error = failed(bodies);
        return false;
    }
    SegmentBuilder builder;
    while (bodies.next()) {
        const std::optional<QString> text = words.of(bodies, 1, error);
        if (!text || !addDocument(db, builder, bodies.value(0).toLongLong(), *text, segments, error))
            return false;
        if (progress && ++*documents % 1000 == 0)
            progress(*documents);
    }
    if (bodies.lastError().isValid()) {
        *error = failed(bodies);
        return false;
    }
    bodies.finish();
    return writeLastSegment(db, builder, segments, error);
}

// Numbers for documents on their way into a segment, reserved from the
// sequence a segment's worth at a time; numbers left over are never used.
class NumberSource
{
public:
    explicit NumberSource(const QSqlDatabase& db)
        : m_db(db)
    { }
    std::optional<qint64> next(QString* error)
    {
        if (m_next > m_last) {
            QSqlQuery query(m_db);
            if (!query.exec(QStringLiteral("select gen_id(Body_Doc_Seq, %1) from rdb$database").arg(kSegmentDocuments))
                || !query.next()) {
                *error = failed(query);
                return std::nullopt;
            }
            m_last = query.value(0).toLongLong();
            m_next = m_last - kSegmentDocuments + 1;
        }
        return m_next++;
    }

private:
    QSqlDatabase m_db;
    qint64 m_next = 1;
    qint64 m_last = 0;
};

// Reads the bodies of the waiting messages into segments, numbering each,
// and empties Body_Waiting. The transaction is a snapshot: the delete
// takes exactly the rows the select read, and rows registered meanwhile
// wait on. A message waiting twice is read once; one deleted since it was
// written is only forgotten.
bool readWaitingBodies(const QSqlDatabase& db, QString* error)
{
    QSqlQuery waiting(db);
    waiting.setForwardOnly(true);
    DocumentWords words(db);
    if (!waiting.exec(QStringLiteral("select Message_ID, Message_Date, %1 from Body_Waiting left join "
                                     "Message_IdxTbl on Message_ID = Wait_Message_ID and Message_Date = "
                                     "Wait_Message_Date")
                          .arg(words.columns()))) {
        *error = failed(waiting);
        return false;
    }
    QSqlQuery number(db);
    number.prepare(QStringLiteral("update or insert into Body_Doc (Doc_No, Doc_Message_ID, Doc_Message_Date) values "
                                  "(?, ?, ?) matching (Doc_Message_ID, Doc_Message_Date)"));
    NumberSource numbers(db);
    QSet<QPair<QString, QDateTime>> read;
    SegmentBuilder builder;
    qint64 segments = 0;
    while (waiting.next()) {
        if (waiting.value(0).isNull())
            continue;
        const QPair<QString, QDateTime> key{waiting.value(0).toString(), waiting.value(1).toDateTime()};
        if (read.contains(key))
            continue;
        read.insert(key);
        const std::optional<qint64> next = numbers.next(error);
        if (!next)
            return false;
        number.addBindValue(*next);
        number.addBindValue(key.first);
        number.addBindValue(key.second);
        if (!number.exec()) {
            *error = failed(number);
            return false;
        }
        const std::optional<QString> text = words.of(waiting, 2, error);
        if (!text || !addDocument(db, builder, *next, *text, &segments, error))
            return false;
    }
    if (waiting.lastError().isValid()) {
        *error = failed(waiting);
        return false;
    }
    waiting.finish();
    return writeLastSegment(db, builder, &segments, error)
        && runAll(db, {QStringLiteral("delete from Body_Waiting")}, error);
}

// The documents of a segment holding every gram of a line; a segment
// written before threes were recorded is asked only for the pairs.
QList<qint64> holdingAll(SegmentLookup& segment, const QList<Gram>& grams)
{
    QList<qint64> documents;
    bool first = true;
    for (const Gram gram : grams) {
        if (!segment.triples && BodyGrams::isTriple(gram))
            continue;
        QList<qint64>& held = segment.holding[gram];
        documents = first ? held : intersection(documents, held);
        first = false;
    }
    return documents;
}

// The documents of one segment that may match the lines.
QList<qint64> matchingIn(SegmentLookup& segment, const QList<QList<Gram>>& lines, bool allLines)
{
    QList<qint64> documents;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<qint64> line = holdingAll(segment, lines.at(i));
        documents = i == 0 ? line : allLines ? intersection(documents, line) : unionOf(documents, line);
    }
    return documents;
}

// Reads Body_Waiting once after a merge emptied it: the engine collects
// the deleted rows' versions as it meets them, so the merge pays for that
// rather than the next search (30,000 deleted rows: 0.4 s).
void collectDeletedWaitingRows(const QSqlDatabase& db)
{
    countOf(db, QStringLiteral("Body_Waiting"));
}

} // namespace

QStringList schemaStatements()
{
    // A new or changed row waits in Body_Waiting: one small row on a page
    // of a table without an index, the least a commit can be made to write
    // (each page it touches is one more synchronous write). Only a merge
    // deletes from that table, so no writer ever waits on one.
    const QString wait = QStringLiteral(
        "insert into Body_Waiting (Wait_Message_ID, Wait_Message_Date) values (NEW.Message_ID, NEW.Message_Date);");
    const QString forgetOld = QStringLiteral(
        "delete from Body_Doc where Doc_Message_ID = OLD.Message_ID and Doc_Message_Date = OLD.Message_Date;");
    return {
        QStringLiteral("create sequence Body_Doc_Seq"),
        QStringLiteral("create sequence Body_Segment_Seq"),
        QStringLiteral("create table Body_Doc (Doc_No BIGINT NOT NULL, Doc_Message_ID VARCHAR(256) NOT NULL, "
                       "Doc_Message_Date TIMESTAMP NOT NULL, "
                       "constraint PK_Body_Doc primary key (Doc_No), "
                       "constraint UQ_Body_Doc_Message unique (Doc_Message_ID, Doc_Message_Date))"),
        QStringLiteral("create table Body_Waiting (Wait_Message_ID VARCHAR(256) NOT NULL, "
                       "Wait_Message_Date TIMESTAMP NOT NULL)"),
        QStringLiteral(
            "create table Body_Segment (Seg_Bucket INTEGER NOT NULL, Seg_No INTEGER NOT NULL, "
            "Seg_Postings BLOB SUB_TYPE BINARY, constraint PK_Body_Segment primary key (Seg_Bucket, Seg_No))"),
        // The numbers of a comma-separated list, one row each.
        QStringLiteral(
            "create procedure Body_Numbers (List VARCHAR(32000) CHARACTER SET NONE) returns (Cand_No BIGINT) "
            "as declare Num_From INTEGER = 1; declare Num_Comma INTEGER; declare Num_Size INTEGER; begin "
            "Num_Size = char_length(List); "
            "while (Num_From <= Num_Size) do begin "
            "Num_Comma = position(',', List, Num_From); if (Num_Comma = 0) then Num_Comma = Num_Size + 1; "
            "Cand_No = cast(substring(List from Num_From for Num_Comma - Num_From) as BIGINT); "
            "Num_From = Num_Comma + 1; suspend; end end"),
        QStringLiteral("create trigger Body_Doc_Insert for Message_IdxTbl after insert as begin %1 end").arg(wait),
        // A changed row keeps its number until a merge reads it again: its
        // old grams only make it a candidate, and it is one anyway while
        // it waits. Only a new key drops the old one's number.
        QStringLiteral("create trigger Body_Doc_Update for Message_IdxTbl after update as begin "
                       "if (NEW.Message_ID is distinct from OLD.Message_ID "
                       "or NEW.Message_Date is distinct from OLD.Message_Date) then begin %1 end %2 end")
            .arg(forgetOld, wait),
        QStringLiteral("create trigger Body_Doc_Delete for Message_IdxTbl after delete as begin %1 end").arg(forgetOld),
    };
}

QStringList dropStatements()
{
    return {QStringLiteral("drop trigger Body_Doc_Insert"),  QStringLiteral("drop trigger Body_Doc_Update"),
            QStringLiteral("drop trigger Body_Doc_Delete"),  QStringLiteral("drop procedure Body_Numbers"),
            QStringLiteral("drop table Body_Segment"),       QStringLiteral("drop table Body_Waiting"),
            QStringLiteral("drop table Body_Doc"),           QStringLiteral("drop sequence Body_Doc_Seq"),
            QStringLiteral("drop sequence Body_Segment_Seq")};
}

bool isPresent(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("select (select count(*) from rdb$relations where rdb$relation_name in "
                                     "('BODY_DOC', 'BODY_WAITING', 'BODY_SEGMENT')) + (select count(*) from "
                                     "rdb$procedures where rdb$procedure_name = 'BODY_NUMBERS') from rdb$database"))
        && query.next() && query.value(0).toInt() == 4;
}

bool mergePending(const QSqlDatabase& db, int minimum, QString* error)
{
    QSqlDatabase connection = db;
    const std::optional<qint64> pending = countOf(db, QStringLiteral("Body_Waiting"), error);
    if (!pending)
        return false;
    if (*pending == 0 || *pending < minimum)
        return true;
    if (!connection.transaction()) {
        if (error)
            *error = connection.lastError().text();
        return false;
    }
    QString why;
    const bool ok = readWaitingBodies(db, &why) && connection.commit();
    if (!ok) {
        if (why.isEmpty())
            why = connection.lastError().text();
        connection.rollback();
        if (error)
            *error = why;
        return false;
    }
    collectDeletedWaitingRows(db);
    return true;
}

RebuildResult rebuild(const QSqlDatabase& db, const std::function<void(qint64, qint64)>& progress)
{
    RebuildResult result;
    QSqlDatabase connection = db;
    if (!isPresent(db)) {
        // An index of an earlier shape, or part of one, makes way first.
        QSqlQuery drop(db);
        for (const QString& statement : dropStatements())
            drop.exec(statement);
        if (!runAll(db, schemaStatements(), &result.error))
            return result;
    }
    if (!connection.transaction()) {
        result.error = connection.lastError().text();
        return result;
    }
    const auto fail = [&](const QString& why) {
        result.error = why;
        connection.rollback();
        return result;
    };
    // A snapshot: rows written meanwhile are not numbered here and keep
    // waiting.
    if (!runAll(db,
                {QStringLiteral("delete from Body_Segment"), QStringLiteral("delete from Body_Doc"),
                 QStringLiteral("delete from Body_Waiting"),
                 QStringLiteral("insert into Body_Doc (Doc_No, Doc_Message_ID, Doc_Message_Date) "
                                "select next value for Body_Doc_Seq, Message_ID, Message_Date from Message_IdxTbl")},
                &result.error))
        return fail(result.error);
    QString why;
    const std::optional<qint64> total = countOf(db, QStringLiteral("Body_Doc"), &why);
    if (!total)
        return fail(why);
    if (!readNumberedBodies(db, &result.documents, &result.segments, &why, [&](qint64 done) {
            if (progress)
                progress(done, *total);
        }))
        return fail(why);
    if (!connection.commit())
        return fail(connection.lastError().text());
    collectDeletedWaitingRows(db);
    if (progress)
        progress(result.documents, *total);
    result.ok = true;
    return result;
}

std::optional<QList<qint64>> candidates(const QSqlDatabase& db, const ArchiveFilter& filter)
{
    if (!filter.hasBodyLines())
        return std::nullopt;
    QList<QList<Gram>> lines;
    for (const QString& line : filter.bodyLines) {
        const std::optional<QList<Gram>> grams = BodyGrams::ofKeywordLine(line);
        if (grams)
            lines.append(*grams);
        else if (!filter.allBodyLines)
            return std::nullopt; // one line that matches broadly makes the whole "or" broad
    }
    if (lines.isEmpty())
        return std::nullopt;
    QList<Gram> all;
    for (const QList<Gram>& grams : lines)
        all += grams;
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());

    Lookup lookup;
    const std::optional<qint64> waiting = countOf(db, QStringLiteral("Body_Waiting"));
    if (!waiting || !readSegments(db, all, lookup))
        return std::nullopt;
    QList<qint64> documents;
    for (SegmentLookup& segment : lookup)
        documents += matchingIn(segment, lines, filter.allBodyLines);
    std::sort(documents.begin(), documents.end());
    documents.erase(std::unique(documents.begin(), documents.end()), documents.end());
    const qint64 read = documents.size() + *waiting;
    if (read > kFewCandidates && read * 2 > countOf(db, QStringLiteral("Body_Doc")).value_or(0) + *waiting)
        return std::nullopt;
    return documents;
}

void restrictTo(SqlCondition& where, const QList<qint64>& documents)
{
    // Body_Numbers lists the candidates and leads the join: an IN list costs
    // the database ten times as much a number, and with Message_IdxTbl
    // outer-joined the database cannot start from it and test every body.
    // The rows waiting for a segment are candidates too. A message can come
    // from two sources (changed since its number was read), so the sources
    // are a union by key.
    QStringList sources;
    for (qsizetype start = 0; start < documents.size();) {
        QString list;
        for (; start < documents.size() && list.size() < kNumberListChars; ++start)
            list += QString::number(documents.at(start)) + u',';
        list.chop(1);
        sources << QStringLiteral("Body_Numbers('%1') join Body_Doc on Doc_No = Cand_No left join Message_IdxTbl "
                                  "on Message_ID = Doc_Message_ID and Message_Date = Doc_Message_Date")
                       .arg(list);
    }
    sources << QStringLiteral("Body_Waiting left join Message_IdxTbl on Message_ID = Wait_Message_ID and "
                              "Message_Date = Wait_Message_Date");
    where.sources = sources;
}

} // namespace BodyIndex
