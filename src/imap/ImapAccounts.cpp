/*
 * Reads and writes the IMAP accounts file as an INI document, one numbered section per account.
 * save() renumbers the sections Account1, Account2… in list order and replaces the whole file.
 * load() takes every section whose name starts with the prefix, ignoring case, and rebuilds each
 * account through readSection(), the mirror of writeSection(). On both paths passwords pass
 * through PasswordCipher and Base64, and TLS and certificate settings are stored as words that the
 * helpers at the end convert.
 */
#include "imap/ImapAccounts.h"

#include "base/SafeWrite.h"
#include "settings/IniFile.h"
#include "settings/PasswordCipher.h"

#include <QDir>
#include <QFile>

namespace ImapAccounts {

namespace {

// Sections are numbered, the user's name is a value: a name may hold any
// character, brackets included, and names differing only in case stay two.
const QString kSectionPrefix = QStringLiteral("Account");
// Caps the FolderN keys both written and read; folders past it in a list are dropped on save.
constexpr int kMaxFolders = 1000;

QString sealedPassword(const QString& password)
{
    if (password.isEmpty())
        return QString();
    return QString::fromLatin1(PasswordCipher::seal(password.toUtf8()).toBase64());
}

QString openedPassword(const QString& text)
{
    // A value that the cipher cannot open gives an empty password rather than an error, so the
    // account still loads.
    const std::optional<QByteArray> plain = PasswordCipher::open(QByteArray::fromBase64(text.toLatin1()));
    return plain ? QString::fromUtf8(*plain) : QString();
}

StoredImapAccount readSection(const IniFile& ini, const QString& section)
{
    StoredImapAccount stored;
    ImapAccount& a = stored.account;
    stored.name = ini.readString(section, QStringLiteral("Name"), QString());
    a.host = ini.readString(section, QStringLiteral("Host"), QString());
    // An unknown or missing TLS word falls back to implicit TLS, and the default port follows from
    // that choice.
    a.tls = tlsFromName(ini.readString(section, QStringLiteral("TLS"), QString())).value_or(ImapAccount::Tls::Implicit);
    const int port = ini.readInteger(section, QStringLiteral("Port"), defaultPort(a.tls));
    // Out-of-range ports fall back too: with TLS "starttls" and Port=70000 (or 0), the port
    // becomes 143.
    a.port = port >= 1 && port <= 65535 ? quint16(port) : defaultPort(a.tls);
    a.user = ini.readString(section, QStringLiteral("User"), QString());
    a.password = openedPassword(ini.readString(section, QStringLiteral("Password"), QString()));
    setCertificateText(&a, ini.readString(section, QStringLiteral("Certificate"), QString()));
    // Folders are read as Folder1, Folder2… and reading stops at the first missing key, so a gap
    // hides every folder after it; writeSection() numbers them without gaps.
    for (int i = 1; i <= kMaxFolders; ++i) {
        const QString key = QStringLiteral("Folder%1").arg(i);
        if (!ini.hasKey(section, key))
            break;
        stored.folders << ini.readString(section, key, QString());
    }
    return stored;
}

// A value is one line of the file.
QString oneLine(QString text)
{
    // Replacing CR and LF with spaces keeps a value from spilling onto a line of its own, where
    // the INI reader would take it as another key.
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

void writeSection(IniFile& ini, const QString& section, const StoredImapAccount& stored)
{
    const ImapAccount& a = stored.account;
    const auto write = [&](const QString& key, const QString& value) { ini.writeString(section, key, oneLine(value)); };
    write(QStringLiteral("Name"), stored.name);
    write(QStringLiteral("Host"), a.host);
    ini.writeInteger(section, QStringLiteral("Port"), a.port);
    write(QStringLiteral("TLS"), tlsName(a.tls));
    write(QStringLiteral("User"), a.user);
    write(QStringLiteral("Password"), sealedPassword(a.password));
    write(QStringLiteral("Certificate"), certificateText(a));
    for (int i = 0; i < stored.folders.size() && i < kMaxFolders; ++i)
        write(QStringLiteral("Folder%1").arg(i + 1), stored.folders.at(i));
}

} // namespace

QString filePath(const QString& appDataFolder)
{
    return QDir(appDataFolder).filePath(FileName);
}

QList<StoredImapAccount> load(const QString& appDataFolder, QString* error)
{
    const QString path = filePath(appDataFolder);
    IniFile ini;
    // A missing file and an unreadable one both give an empty list; only the second sets the
    // error.
    if (!ini.load(path)) {
        if (error && QFile::exists(path))
            *error = QStringLiteral("IMAPアカウントのファイルを読めません: ") + path;
        return {};
    }
    QList<StoredImapAccount> accounts;
    for (const QString& section : ini.sectionNames()) {
        if (!section.startsWith(kSectionPrefix, Qt::CaseInsensitive))
            continue;
        StoredImapAccount stored = readSection(ini, section);
        // Sections with no name are skipped. Of names that compare exactly equal (case counts),
        // only the first one read is kept.
        if (!stored.name.isEmpty() && !find(accounts, stored.name))
            accounts << stored;
    }
    return accounts;
}

bool save(const QString& appDataFolder, const QList<StoredImapAccount>& accounts, QString* error)
{
    IniFile ini;
    for (int i = 0; i < accounts.size(); ++i)
        writeSection(ini, kSectionPrefix + QString::number(i + 1), accounts.at(i));
    QString why;
    // The whole file is built in memory and handed over at once; on failure, the helper's reason
    // is appended to the message.
    if (writePrivateFileReplacing(filePath(appDataFolder), ini.toText().toUtf8(), &why))
        return true;
    if (error)
        *error = QStringLiteral("IMAPアカウントを保存できません: ") + why;
    return false;
}

std::optional<StoredImapAccount> find(const QList<StoredImapAccount>& accounts, const QString& name)
{
    for (const StoredImapAccount& stored : accounts) {
        // The comparison is exact and case-sensitive, the same one load() uses to drop duplicates.
        if (stored.name == name)
            return stored;
    }
    return std::nullopt;
}

QString certificateText(const ImapAccount& account)
{
    return account.verify ? account.caFile : QStringLiteral("NoVerify");
}

void setCertificateText(ImapAccount* account, const QString& text)
{
    const QString v = text.trimmed();
    // Only the word NoVerify, in any case and with surrounding spaces trimmed, turns verification
    // off; any other text, empty included, becomes the CA file.
    account->verify = v.compare(QLatin1String("NoVerify"), Qt::CaseInsensitive) != 0;
    account->caFile = account->verify ? v : QString();
}

QString tlsName(ImapAccount::Tls tls)
{
    switch (tls) {
    case ImapAccount::Tls::Implicit:
        return QStringLiteral("implicit");
    case ImapAccount::Tls::StartTls:
        return QStringLiteral("starttls");
    case ImapAccount::Tls::None:
        return QStringLiteral("none");
    }
    return QString();
}

std::optional<ImapAccount::Tls> tlsFromName(const QString& name)
{
    for (ImapAccount::Tls tls : {ImapAccount::Tls::Implicit, ImapAccount::Tls::StartTls, ImapAccount::Tls::None}) {
        // Matching ignores case, so "StartTLS" reads as StartTls.
        if (name.compare(tlsName(tls), Qt::CaseInsensitive) == 0)
            return tls;
    }
    return std::nullopt;
}

quint16 defaultPort(ImapAccount::Tls tls)
{
    return tls == ImapAccount::Tls::Implicit ? 993 : 143;
}

} // namespace ImapAccounts
