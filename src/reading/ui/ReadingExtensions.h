#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

struct MimePart;

// What other subsystems add to the reading of a message. Each registers
// itself with the ReadingController; a display without one goes on
// without it.

// Unpacks a TNEF attachment (winmail.dat) into list II as it is listed;
// false ends the display (it has said why).
class TnefUnpacking
{
public:
    virtual ~TnefUnpacking() = default;
    virtual bool unpackTnef(const MimePart& part) = 0;
};

// Decrypts OpenPGP text met in a body; false ends the display.
class BodyDecryption
{
public:
    virtual ~BodyDecryption() = default;
    virtual bool decryptInline(const QStringList& lines) = 0;
    virtual bool decryptHeaderless(const QString& headerBlock) = 0;
    // The last display's encrypted text was shown as it came, undecrypted.
    virtual bool leftEncrypted() const = 0;
};

// Shows an Outlook .msg work copy; true when a message is on display
// afterwards.
class OutlookDisplay
{
public:
    virtual ~OutlookDisplay() = default;
    virtual bool displayOutlookFile(const QString& path) = 0;
};

// The archive's side of "メッセージの表示": whether the list is open, the
// key of its current row, and the fetch of that row's file into mail_dat.
class ArchiveRows
{
public:
    virtual ~ArchiveRows() = default;
    virtual bool listOpen() const = 0;
    virtual bool currentRow(QString* id, QDateTime* date) const = 0;
    // The work copy's path; empty when the fetch failed (it has said why).
    virtual QString fetchToWorkFolder(const QString& id, const QDateTime& date) = 0;
};
