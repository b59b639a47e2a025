#pragma once

#include "archive/Registration.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>

// The bare library's counterpart of registration: the same two rows of each
// message inserted through the database driver alone, one transaction a
// message, without asking, fitting or checking anything. The time taken.
inline qint64 bareInsertRows(QSqlDatabase db, const QList<Registration::Input>& inputs)
{
    QSqlQuery index(db);
    QSqlQuery data(db);
    QElapsedTimer timer;
    timer.start();
    for (const Registration::Input& in : inputs) {
        // A prepared statement lasts one transaction with this driver.
        db.transaction();
        index.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID,Message_Date,Account_Key,Sender_Name,"
                                     "Sender_Address,Recieve_Name,Recieve_Address,Message_Subject,Message_dtype,"
                                     "Message_ftype,MailBody) values (?,?,?,?,?,?,?,?,?,'1',?)"));
        index.addBindValue(in.fields.Message_ID);
        index.addBindValue(in.date);
        index.addBindValue(in.fields.Account_Key);
        index.addBindValue(in.fields.Sender_Name);
        index.addBindValue(in.fields.Sender_Address);
        index.addBindValue(in.fields.Recieve_Name);
        index.addBindValue(in.fields.Recieve_Address);
        index.addBindValue(in.fields.Message_Subject);
        index.addBindValue(QString::number(in.MDatType));
        index.addBindValue(in.mailBody);
        index.exec();
        data.prepare(QStringLiteral("insert into Message_DatTBL (Message_ID,Message_Date,Message_FileName,"
                                    "Message_FileExt,MailDat) values (?,?,?,?,?)"));
        data.addBindValue(in.fields.Message_ID);
        data.addBindValue(in.date);
        data.addBindValue(in.fileName);
        data.addBindValue(u'.' + QFileInfo(in.fileName).suffix());
        data.addBindValue(in.bytes);
        data.exec();
        db.commit();
    }
    index.finish();
    data.finish();
    return timer.elapsed();
}
