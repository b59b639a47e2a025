#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The rules of the bulk sender's recipient list that do not depend on the
// check list showing it.
namespace RecipientList {

inline const QString NotUtf8 = QStringLiteral("utf-8文字コードセットで保存してください");
inline const QString OwnAddressKept = QStringLiteral("My MailAddressは削除できません");

// "追加": the typed text without leading and trailing characters up to
// U+0020; nothing when that is empty, one full-width space, or already an
// entry (compared exactly, letter case included).
std::optional<QString> textToAdd(const QString& typed, const QStringList& entries);

inline const QString NotAnAddress
    = QStringLiteral("メールアドレスとして読めません: %1\r\n（例: taro@example.jp、\"山田 太郎\" <taro@example.jp>）");
inline const QString SeveralAddresses
    = QStringLiteral("1 件に 2 つ以上のアドレスがあります。1 件ずつ追加してください: %1");

// What is wrong with an entry to add, as the user is told; empty when it
// is one address, optionally with a name and a charset option. A send
// skips an entry whose address is empty, and mails only the last of two
// addresses run together.
QString entryProblem(const QString& entry);

// A list file: UTF-8 (a leading byte-order mark skipped), one entry per
// line. nullopt when the file cannot be read or is not valid UTF-8.
std::optional<QStringList> load(const QString& path);
// UTF-8 with a byte-order mark, CR LF after every line, the last included.
QByteArray toFileBytes(const QStringList& entries);
bool save(const QString& path, const QStringList& entries, QString* error = nullptr);

} // namespace RecipientList
