/*
 * Creates, fills and queries Attach_Text, the per-attachment word table keyed like Message_IdxTbl.
 * `write` adds one message's rows inside the caller's transaction. `rebuild` opens its own
 * transactions in batches and calls `write` with replacing set for each stored message. The SQL
 * fragments from `presenceExpression` and `wordsSql` are for the body index's reads.
 * `matchedAttachment` reruns a search's keyword lines against one message to name the attachment
 * that matched.
 */
#include "archive/AttachmentIndex.h"

#include "archive/ArchiveFilter.h"
#include "reading/MimeMessage.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace AttachmentIndex {

// The trigger's insert goes through execute statement and runs only when BODY_WAITING exists, so
// the trigger can be created and fire on an archive without that table. coalesce takes NEW's key
// on insert and update and OLD's on delete, where NEW is null.
QStringList schemaStatements()
{
    // The wait rows are the body index's: a merge reads the message's body
    // and attachments together.
    return {
        QStringLiteral("create table Attach_Text (Attach_Message_ID VARCHAR(256) NOT NULL, "
                       "Attach_Message_Date TIMESTAMP NOT NULL, Attach_No INTEGER NOT NULL, "
                       "Attach_Name VARCHAR(%1), Attach_Body BLOB SUB_TYPE TEXT, Attach_Skipped SMALLINT DEFAULT 0, "
                       "constraint PK_Attach_Text primary key (Attach_Message_ID, Attach_Message_Date, Attach_No), "
                       "constraint FK_Attach_Text_Message foreign key (Attach_Message_ID, Attach_Message_Date) "
                       "references Message_IdxTbl (Message_ID, Message_Date) on delete cascade on update cascade)")
            .arg(kNameChars),
        QStringLiteral(
            "create trigger Attach_Text_Wait for Attach_Text after insert or update or delete as begin "
            "if (exists (select 1 from rdb$relations where rdb$relation_name = 'BODY_WAITING')) then "
            "execute statement ('insert into Body_Waiting (Wait_Message_ID, Wait_Message_Date) values (?, ?)') "
            "(coalesce(NEW.Attach_Message_ID, OLD.Attach_Message_ID), "
            "coalesce(NEW.Attach_Message_Date, OLD.Attach_Message_Date)); end"),
    };
}

bool isPresent(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    // Unquoted names are stored in upper case in rdb$relations, which is why the test is against
    // 'ATTACH_TEXT' rather than the table's written name.
    return query.exec(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'ATTACH_TEXT'"))
        && query.next() && query.value(0).toInt() == 1;
}

bool write(const QSqlDatabase& db, const QString& messageId, const QDateTime& messageDate,
           const AttachmentText::Result& attachments, bool replacing, QString* error)
{
    QSqlQuery query(db);
    // If the delete fails, nothing is inserted; the caller's transaction is left for the caller to
    // roll back.
    if (replacing) {
        query.prepare(
            QStringLiteral("delete from Attach_Text where Attach_Message_ID = ? and Attach_Message_Date = ?"));
        query.addBindValue(messageId);
        query.addBindValue(messageDate);
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
    }
    // The statement is prepared once and bound again for each attachment. Attach_No is 1-based, so
    // the third attachment in the list is stored as 3. With an empty list, only the delete, when
    // replacing, takes effect.
    query.prepare(QStringLiteral("insert into Attach_Text (Attach_Message_ID, Attach_Message_Date, Attach_No, "
                                 "Attach_Name, Attach_Body) values (?, ?, ?, ?, ?)"));
    for (qsizetype i = 0; i < attachments.attachments.size(); ++i) {
        const AttachmentText::Attachment& a = attachments.attachments.at(i);
        query.addBindValue(messageId);
        query.addBindValue(messageDate);
        query.addBindValue(int(i + 1));
        query.addBindValue(a.name.left(kNameChars));
        // A null text is stored as an empty string instead of SQL NULL.
        query.addBindValue(a.text.isNull() ? QString::fromLatin1("") : a.text);
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Attach_Text has no Message_ID or Message_Date column, so those names resolve to the enclosing
// query's row.
QString presenceExpression()
{
    return QStringLiteral("(case when exists (select 1 from Attach_Text where Attach_Message_ID = Message_ID and "
                          "Attach_Message_Date = Message_Date) then 1 else 0 end)");
}

QString wordsSql()
{
    return QStringLiteral("select Attach_Name, Attach_Body from Attach_Text where Attach_Message_ID = ? and "
                          "Attach_Message_Date = ? order by Attach_No");
}

QString matchedAttachment(const QSqlDatabase& db, const QString& messageId, const QDateTime& messageDate,
                          const ArchiveFilter& filter)
{
    // The copy keeps only the keyword lines. Attachments, dates, subject and sender are cleared so
    // the count below asks whether the body alone matches.
    ArchiveFilter bodyOnly = filter;
    bodyOnly.bodyInAttachments = false;
    bodyOnly.hasAttachment = false;
    bodyOnly.from = bodyOnly.to = QDate();
    bodyOnly.subject.clear();
    bodyOnly.sender.clear();
    if (!filter.hasBodyLines())
        return QString();
    SqlCondition body = ArchiveSearch::condition(bodyOnly);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select count(*) from Message_IdxTbl where Message_ID = ? and Message_Date = ? and ")
                  + body.sql);
    query.addBindValue(messageId);
    query.addBindValue(messageDate);
    for (const QVariant& v : std::as_const(body.values))
        query.addBindValue(v);
    // A failed query and a body that matches by itself both give an empty result, so an attachment
    // is named only when the body missed.
    if (!query.exec() || !query.next() || query.value(0).toInt() > 0)
        return QString();
    // Any one line found in an attachment names it.
    for (const QString& line : filter.bodyLines) {
        if (line.trimmed().isEmpty())
            continue;
        const QString term = ArchiveSearch::bodyTerm(line);
        const QString test = ArchiveSearch::likeTest(QStringLiteral("Attach_Body"), term);
        const QString nameTest = ArchiveSearch::likeTest(QStringLiteral("Attach_Name"), term);
        query.prepare(QStringLiteral("select first 1 Attach_Name from Attach_Text where Attach_Message_ID = ? and "
                                     "Attach_Message_Date = ? and (%1 or %2) order by Attach_No")
                          .arg(test, nameTest));
        query.addBindValue(messageId);
        query.addBindValue(messageDate);
        // The term is bound once for each of the two tests, in the order the tests appear in the
        // statement.
        query.addBindValue(term);
        query.addBindValue(term);
        if (query.exec() && query.next())
            return query.value(0).toString();
    }
    return QString();
}

RebuildResult rebuild(const QSqlDatabase& db, const std::function<void(qint64, qint64)>& progress)
{
    constexpr int kCommitEvery = 100;
    RebuildResult result;
    QSqlDatabase connection = db;
    QSqlQuery query(db);
    // The table and trigger are created only when missing; an existing table is refilled row by
    // row below.
    if (!isPresent(db)) {
        for (const QString& statement : schemaStatements()) {
            if (!query.exec(statement)) {
                result.error = query.lastError().text();
                return result;
            }
        }
    }
    // The keys first: a commit ends the transaction a cursor reads in.
    struct Key
    {
        QString id;
        QDateTime date;
    };
    QList<Key> keys;
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select Message_ID, Message_Date from Message_DatTBL"))) {
        result.error = query.lastError().text();
        return result;
    }
    while (query.next())
        keys.append({query.value(0).toString(), query.value(1).toDateTime()});
    query.finish();
    QSqlQuery data(db);
    data.setForwardOnly(true);
    // The exists test skips data rows without an index row, since the foreign key would refuse
    // attachment rows for them.
    data.prepare(QStringLiteral("select MailDat from Message_DatTBL d where Message_ID = ? and Message_Date = ? and "
                                "exists (select 1 from Message_IdxTbl i where i.Message_ID = d.Message_ID and "
                                "i.Message_Date = d.Message_Date)"));
    // For example, 250 keys give batches 0–99, 100–199 and 200–249, with progress reported as 100,
    // 200 and 250 of 250. A failure rolls back only the current batch.
    for (qsizetype at = 0; at < keys.size(); at += kCommitEvery) {
        if (!connection.transaction()) {
            result.error = connection.lastError().text();
            return result;
        }
        for (qsizetype i = at; i < qMin(keys.size(), at + kCommitEvery); ++i) {
            data.addBindValue(keys.at(i).id);
            data.addBindValue(keys.at(i).date);
            if (!data.exec()) {
                result.error = data.lastError().text();
                connection.rollback();
                return result;
            }
            // A key whose row is gone, or has no index row, is passed over without counting.
            if (!data.next())
                continue;
            const QByteArray bytes = data.value(0).toByteArray();
            // Finishing releases the result so the same prepared query can be executed again for
            // the next key.
            data.finish();
            // An Outlook message is a compound file; anything else is read as mail.
            AttachmentText::Result words;
            if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
                words = AttachmentText::ofOutlook(bytes);
            } else {
                const std::unique_ptr<MimeMessage> message = MimeMessage::parse(bytes);
                // An unparsable message is skipped uncounted, and its earlier Attach_Text rows are
                // kept.
                if (!message)
                    continue;
                words = AttachmentText::ofMessage(*message);
            }
            QString error;
            if (!write(db, keys.at(i).id, keys.at(i).date, words, true, &error)) {
                result.error = error;
                connection.rollback();
                return result;
            }
            // messages counts messages rewritten, attachments counts rows written, and skipped is
            // the sum of what AttachmentText reported as unread.
            ++result.messages;
            result.attachments += words.attachments.size();
            result.skipped += words.skipped;
        }
        if (!connection.commit()) {
            result.error = connection.lastError().text();
            connection.rollback();
            return result;
        }
        if (progress)
            progress(qMin<qint64>(keys.size(), at + kCommitEvery), keys.size());
    }
    result.ok = true;
    return result;
}

} // namespace AttachmentIndex
