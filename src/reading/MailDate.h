#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Dates as mail writes them, and the places a message's date can come from
// when its Date header is missing or unreadable.
namespace MailDate {

// A Date (or Received) value: RFC 5322 with the obsolete syntax real mail
// still uses: comments anywhere, blanks around ':', two- and three-digit
// years, zones such as "-600", named zones ("EST", "JST"), a missing day
// name or seconds, and the asctime form. Invalid when no day, month, year
// and time can be found.
QDateTime parse(const QByteArray& value);

// The date after the last ";" of a Received header; invalid without one.
QDateTime fromReceived(const QByteArray& value);

// The date of an mbox separator line ("From sender Tue Jan  5 09:03:07 2024"),
// read as UTC as mbox writers use it; invalid when the line has none.
QDateTime fromMboxSeparator(const QByteArray& line);

// A Maildir file's delivery time: the seconds since 1970 its name starts
// with ("1704412987.M1P2.host:2,S"); invalid when the name does not.
QDateTime fromMaildirName(const QString& fileName);

} // namespace MailDate
