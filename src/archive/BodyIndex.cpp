#include "archive/BodyIndex.h"

#include "archive/ArchiveFilter.h"
#include "archive/BodyGrams.h"

#include <QHash>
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
// Numbers per IN list: well below the 1,500 the database accepts.
constexpr int kNumbersPerList = 1000;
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

// Grams of documents on their way into one segment.
class SegmentBuilder
{
public:
    void add(qint64 document, const QList<Gram>& grams)
    {
        const auto index = quint32(m_documents.size());
        m_documents.append(document);
        for (const Gram gram : grams)
            m_entries.append({gram, index});
    }
    bool isEmpty() const { return m_documents.isEmpty(); }
    qsizetype size() const { return m_documents.size(); }
    const QList<qint64>& documents() const { return m_documents; }

    // One row per bucket that holds a gram.
    bool write(const QSqlDatabase& db, int segment, QString* error)
    {
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            const int ba = bucketOf(a.gram);
            const int bb = bucketOf(b.gram);
            return ba != bb ? ba < bb : a.gram != b.gram ? a.gram < b.gram : a.document < b.document;
        });
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "insert into Body_Segment (Seg_Bucket, Seg_No, Seg_Postings) values (?, ?, ?)"));
        qsizetype i = 0;
        while (i < m_entries.size()) {
            const int bucket = bucketOf(m_entries.at(i).gram);
            QList<BodyGrams::Posting> postings;
            while (i < m_entries.size() && bucketOf(m_entries.at(i).gram) == bucket) {
                BodyGrams::Posting posting{m_entries.at(i).gram, {}};
                for (; i < m_entries.size() && m_entries.at(i).gram == posting.gram; ++i)
                    posting.documents.append(quint64(m_documents.at(m_entries.at(i).document)));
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
    struct Entry
    {
        Gram gram;
        quint32 document; // index into m_documents
    };
    QList<qint64> m_documents; // ascending
    QList<Entry> m_entries;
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

QStringList numberLists(const QList<qint64>& documents)
{
    QStringList lists;
    for (qsizetype start = 0; start < documents.size(); start += kNumbersPerList) {
        QStringList numbers;
        const qsizetype end = std::min(documents.size(), start + kNumbersPerList);
        for (qsizetype i = start; i < end; ++i)
            numbers << QString::number(documents.at(i));
        lists << numbers.join(u',');
    }
    return lists;
}

// Tests of Doc_No that together take in exactly the documents (ascending),
// each small enough for one statement; runs of numbers become ranges.
QStringList documentTests(const QList<qint64>& documents)
{
    QStringList parts;
    QStringList ranges;
    QList<qint64> singles;
    const auto flush = [&] {
        QStringList tests = ranges;
        if (!singles.isEmpty())
            tests << QStringLiteral("Doc_No in (%1)").arg(numberLists(singles).constFirst());
        if (!tests.isEmpty())
            parts << tests.join(QStringLiteral(" or "));
        ranges.clear();
        singles.clear();
    };
    for (qsizetype i = 0; i < documents.size();) {
        qsizetype last = i;
        while (last + 1 < documents.size() && documents.at(last + 1) == documents.at(last) + 1)
            ++last;
        if (last > i)
            ranges << QStringLiteral("Doc_No between %1 and %2").arg(documents.at(i)).arg(documents.at(last));
        else
            singles.append(documents.at(i));
        if (ranges.size() + singles.size() >= kNumbersPerList)
            flush();
        i = last + 1;
    }
    flush();
    return parts;
}


// Writes the builder's segment. Documents that waited for one (numbered
// below zero) then take their number's positive twin, which the segment
// lists.
bool writeSegment(const QSqlDatabase& db, SegmentBuilder& builder, bool documentsWaited, QString* error)
{
    const std::optional<int> segment = nextSegmentNumber(db, error);
    if (!segment || !builder.write(db, *segment, error))
        return false;
    if (!documentsWaited)
        return true;
    QList<qint64> waiting;
    waiting.reserve(builder.documents().size());
    for (auto it = builder.documents().crbegin(); it != builder.documents().crend(); ++it)
        waiting.append(-*it);
    QSqlQuery update(db);
    for (const QString& test : documentTests(waiting)) {
        if (!update.exec(QStringLiteral("update Body_Doc set Doc_No = -Doc_No where %1").arg(test))) {
            *error = failed(update);
            return false;
        }
    }
    return true;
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

// What the index says about a set of grams: the documents holding each, and
// the documents it knows nothing of (always candidates).
struct Lookup
{
    QHash<Gram, QList<qint64>> holding;
    QList<qint64> unknown;
};

bool readSegments(const QSqlDatabase& db, const QList<Gram>& grams, Lookup& lookup)
{
    QHash<int, QList<Gram>> byBucket;
    for (const Gram gram : grams)
        byBucket[bucketOf(gram)].append(gram);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select Seg_Postings from Body_Segment where Seg_Bucket = ?"));
    for (auto it = byBucket.cbegin(); it != byBucket.cend(); ++it) {
        query.addBindValue(it.key());
        if (!query.exec())
            return false;
        while (query.next()) {
            const QByteArray bucket = query.value(0).toByteArray();
            for (const Gram gram : it.value()) {
                const std::optional<QList<quint64>> documents = BodyGrams::findInBucket(bucket, gram);
                if (!documents)
                    return false;
                for (const quint64 document : *documents) {
                    if (document > quint64(std::numeric_limits<qint64>::max()))
                        return false;
                    lookup.holding[gram].append(qint64(document));
                }
            }
        }
    }
    return true;
}

// Documents not in a segment yet: numbered by the trigger, their bodies
// not read. They are always candidates.
bool readUnmerged(const QSqlDatabase& db, Lookup& lookup)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select Doc_No from Body_Doc where Doc_No < 0")))
        return false;
    while (query.next())
        lookup.unknown.append(query.value(0).toLongLong());
    return true;
}

// Reads the bodies of the selected documents (Doc_No first, MailBody
// second, ascending by the number's size) into segments of
// kSegmentDocuments; documentsWaited: they are numbered below zero.
bool mergeBodies(const QSqlDatabase& db, const QString& select, bool documentsWaited, qint64* documents,
                 qint64* segments, QString* error, const std::function<void(qint64)>& progress = {})
{
    QSqlQuery bodies(db);
    bodies.setForwardOnly(true);
    if (!bodies.exec(select)) {
        *error = failed(bodies);
        return false;
    }
    SegmentBuilder builder;
    while (bodies.next()) {
        const qint64 number = bodies.value(0).toLongLong();
        builder.add(documentsWaited ? -number : number, BodyGrams::ofText(bodies.value(1).toString()));
        ++*documents;
        if (builder.size() == kSegmentDocuments) {
            if (!writeSegment(db, builder, documentsWaited, error))
                return false;
            builder = SegmentBuilder();
            ++*segments;
        }
        if (progress && *documents % 1000 == 0)
            progress(*documents);
    }
    if (bodies.lastError().isValid()) {
        *error = failed(bodies);
        return false;
    }
    bodies.finish();
    if (!builder.isEmpty()) {
        if (!writeSegment(db, builder, documentsWaited, error))
            return false;
        ++*segments;
    }
    return true;
}

const QString kBodiesOfDocuments = QStringLiteral(
    "select Doc_No, MailBody from Body_Doc join Message_IdxTbl "
    "on Message_ID = Doc_Message_ID and Message_Date = Doc_Message_Date ");

qint64 documentCount(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("select count(*) from Body_Doc")) && query.next() ? query.value(0).toLongLong() : 0;
}

QList<qint64> holdingAll(Lookup& lookup, const QList<Gram>& grams)
{
    QList<qint64> documents;
    for (qsizetype i = 0; i < grams.size(); ++i) {
        QList<qint64>& held = lookup.holding[grams.at(i)];
        std::sort(held.begin(), held.end());
        documents = i == 0 ? held : intersection(documents, held);
    }
    return documents;
}

} // namespace

QStringList schemaStatements()
{
    const QString forgetOld = QStringLiteral(
        "delete from Body_Doc where Doc_Message_ID = OLD.Message_ID and Doc_Message_Date = OLD.Message_Date;");
    const QString numberNew = QStringLiteral(
        "update or insert into Body_Doc (Doc_No, Doc_Message_ID, Doc_Message_Date) "
        "values (-(next value for Body_Doc_Seq), NEW.Message_ID, NEW.Message_Date) "
        "matching (Doc_Message_ID, Doc_Message_Date);");
    return {
        QStringLiteral("create sequence Body_Doc_Seq"),
        QStringLiteral("create sequence Body_Segment_Seq"),
        QStringLiteral("create table Body_Doc (Doc_No BIGINT NOT NULL, Doc_Message_ID VARCHAR(256) NOT NULL, "
                       "Doc_Message_Date TIMESTAMP NOT NULL, "
                       "constraint PK_Body_Doc primary key (Doc_No), "
                       "constraint UQ_Body_Doc_Message unique (Doc_Message_ID, Doc_Message_Date))"),
        QStringLiteral("create table Body_Segment (Seg_Bucket INTEGER NOT NULL, Seg_No INTEGER NOT NULL, "
                       "Seg_Postings BLOB SUB_TYPE BINARY, constraint PK_Body_Segment primary key (Seg_Bucket, Seg_No))"),
        // The numbers of a comma-separated list, one row each.
        QStringLiteral("create procedure Body_Numbers (List VARCHAR(32000) CHARACTER SET NONE) returns (Cand_No BIGINT) "
                       "as declare Num_From INTEGER = 1; declare Num_Comma INTEGER; declare Num_Size INTEGER; begin "
                       "Num_Size = char_length(List); "
                       "while (Num_From <= Num_Size) do begin "
                       "Num_Comma = position(',', List, Num_From); if (Num_Comma = 0) then Num_Comma = Num_Size + 1; "
                       "Cand_No = cast(substring(List from Num_From for Num_Comma - Num_From) as BIGINT); "
                       "Num_From = Num_Comma + 1; suspend; end end"),
        QStringLiteral("create trigger Body_Doc_Insert for Message_IdxTbl after insert as begin %1 end").arg(numberNew),
        QStringLiteral("create trigger Body_Doc_Update for Message_IdxTbl after update as begin %1 %2 end")
            .arg(forgetOld, numberNew),
        QStringLiteral("create trigger Body_Doc_Delete for Message_IdxTbl after delete as begin %1 end").arg(forgetOld),
    };
}

QStringList dropStatements()
{
    return {QStringLiteral("drop trigger Body_Doc_Insert"), QStringLiteral("drop trigger Body_Doc_Update"),
            QStringLiteral("drop trigger Body_Doc_Delete"),  QStringLiteral("drop procedure Body_Numbers"),
            QStringLiteral("drop table Body_Segment"),
            QStringLiteral("drop table Body_Doc"),           QStringLiteral("drop sequence Body_Doc_Seq"),
            QStringLiteral("drop sequence Body_Segment_Seq")};
}

bool isPresent(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("select (select count(*) from rdb$relations where rdb$relation_name in "
                                     "('BODY_DOC', 'BODY_SEGMENT')) + (select count(*) from rdb$procedures "
                                     "where rdb$procedure_name = 'BODY_NUMBERS') from rdb$database"))
        && query.next() && query.value(0).toInt() == 3;
}

bool mergePending(const QSqlDatabase& db, int minimum, QString* error)
{
    QSqlDatabase connection = db;
    {
        QSqlQuery count(db);
        if (!count.exec(QStringLiteral("select count(*) from Body_Doc where Doc_No < 0")) || !count.next()) {
            if (error)
                *error = failed(count);
            return false;
        }
        const qint64 pending = count.value(0).toLongLong();
        if (pending == 0 || pending < minimum)
            return true;
    }
    if (!connection.transaction()) {
        if (error)
            *error = connection.lastError().text();
        return false;
    }
    QString why;
    qint64 documents = 0;
    qint64 segments = 0;
    const bool ok = mergeBodies(db, kBodiesOfDocuments + QStringLiteral("where Doc_No < 0 order by Doc_No desc"), true,
                                &documents, &segments, &why)
        && connection.commit();
    if (!ok) {
        if (why.isEmpty())
            why = connection.lastError().text();
        connection.rollback();
        if (error)
            *error = why;
    }
    return ok;
}

RebuildResult rebuild(const QSqlDatabase& db, const std::function<void(qint64, qint64)>& progress)
{
    RebuildResult result;
    QSqlDatabase connection = db;
    if (!isPresent(db) && !runAll(db, schemaStatements(), &result.error))
        return result;
    if (!connection.transaction()) {
        result.error = connection.lastError().text();
        return result;
    }
    const auto fail = [&](const QString& why) {
        result.error = why;
        connection.rollback();
        return result;
    };
    if (!runAll(db,
                {QStringLiteral("delete from Body_Segment"), QStringLiteral("delete from Body_Doc"),
                 QStringLiteral("insert into Body_Doc (Doc_No, Doc_Message_ID, Doc_Message_Date) "
                                "select next value for Body_Doc_Seq, Message_ID, Message_Date from Message_IdxTbl")},
                &result.error))
        return fail(result.error);
    qint64 total = 0;
    {
        QSqlQuery count(db);
        if (!count.exec(QStringLiteral("select count(*) from Body_Doc")) || !count.next())
            return fail(failed(count));
        total = count.value(0).toLongLong();
    }
    QString why;
    if (!mergeBodies(db, kBodiesOfDocuments + QStringLiteral("order by Doc_No"), false, &result.documents, &result.segments,
                     &why, [&](qint64 done) {
                         if (progress)
                             progress(done, total);
                     }))
        return fail(why);
    if (!connection.commit())
        return fail(connection.lastError().text());
    if (progress)
        progress(result.documents, total);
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
    if (!readSegments(db, all, lookup) || !readUnmerged(db, lookup))
        return std::nullopt;
    QList<qint64> documents;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<qint64> line = holdingAll(lookup, lines.at(i));
        documents = i == 0 ? line : filter.allBodyLines ? intersection(documents, line) : unionOf(documents, line);
    }
    std::sort(lookup.unknown.begin(), lookup.unknown.end());
    documents = unionOf(documents, lookup.unknown);
    if (documents.size() > kFewCandidates && documents.size() * 2 > documentCount(db))
        return std::nullopt;
    return documents;
}

void restrictTo(SqlCondition& where, const QList<qint64>& documents)
{
    // Body_Numbers lists the candidates and leads the join: an IN list costs
    // the database ten times as much a number, and with Message_IdxTbl
    // outer-joined the database cannot start from it and test every body.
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
    where.sources = sources;
}

} // namespace BodyIndex
