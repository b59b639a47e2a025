#pragma once

#include <QString>

// The system's services database, where a Firebird server's port is
// registered: /etc/services on Linux (Debian lists port 3050 as "gds-db"
// with the alias "gds_db").
namespace ServicesFile {

inline const QString kDefaultPath = QStringLiteral("/etc/services");
inline const QString kRegistrationLine
    = QStringLiteral("gds_db           3050/tcp                           #Borland InterBase Server");

enum class State { NoFile, Registered, NotRegistered };
// Registered when any line mentions "gds_db", in any letter case, even a comment.
State check(const QString& path);

enum class Outcome { NoFile, AlreadyRegistered, Appended, NotWritable };
// Appends the registration line when the service is not there yet.
Outcome registerService(const QString& path);

} // namespace ServicesFile
