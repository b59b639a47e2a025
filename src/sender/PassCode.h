#pragma once

#include <QByteArray>
#include <QString>

// The stored SMTP password ($SMTPPass_Code): the password sealed with the
// stored passwords' cipher (settings/PasswordCipher.h).
//
// The plaintext is the trimmed password in code page 932, so that files
// move between this program and its Windows version.
namespace PassCode {

QByteArray Encrypt_PassCode(const QString& password);
// With a given salt, for fixed test vectors.
QByteArray encryptWithSalt(const QString& password, const QByteArray& salt);
// Empty on any failure: a short file, text code page 932 cannot read.
QString Decrypt_PassCode(const QByteArray& file);

// $SMTPPass_Code in a settings folder: the password it holds (empty when
// the file is missing or unreadable), and writing it afresh.
QString readPasswordFile(const QString& appDataFolder);
bool writePasswordFile(const QString& appDataFolder, const QString& password);

} // namespace PassCode
