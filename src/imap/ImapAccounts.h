#pragma once

#include "imap/ImapSession.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An IMAP account as the user keeps it: a name of the user's choosing, how
// to reach and log in, and the folders ticked for archiving (as the user
// reads them; empty: the default choice).
struct StoredImapAccount
{
    QString name;
    ImapAccount account;
    QStringList folders;
};

// The IMAP accounts of the settings folder, in "$ImapAccounts.ini" beside
// the configuration file: one section per account. The file is written at
// once when the user saves an account (so the command line and the window
// see the same accounts), for its owner alone, and the password in it is
// sealed with the stored passwords' cipher, never in clear.
namespace ImapAccounts {

inline const QString FileName = QStringLiteral("$ImapAccounts.ini");

QString filePath(const QString& appDataFolder);

// A missing file holds no account; error: a file that is there but unreadable.
QList<StoredImapAccount> load(const QString& appDataFolder, QString* error = nullptr);
bool save(const QString& appDataFolder, const QList<StoredImapAccount>& accounts, QString* error = nullptr);

std::optional<StoredImapAccount> find(const QList<StoredImapAccount>& accounts, const QString& name);

// The certificate setting as one text, the SMTP row's form: empty (the
// system's trust store), a PEM file to trust, or "noverify".
QString certificateText(const ImapAccount& account);
void setCertificateText(ImapAccount* account, const QString& text);

// "implicit", "starttls", "none"; nothing for another word.
QString tlsName(ImapAccount::Tls tls);
std::optional<ImapAccount::Tls> tlsFromName(const QString& name);
// 993 for TLS from the first byte, else 143.
quint16 defaultPort(ImapAccount::Tls tls);

} // namespace ImapAccounts
