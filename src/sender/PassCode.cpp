/*
 * Keeps the SMTP password as a sealed file. To write, the password is trimmed, converted to code
 * page 932 bytes and sealed by PasswordCipher. To read, the seal is opened and the bytes are
 * decoded from code page 932. Both file functions use the settings folder joined with
 * ListFileNames::SMTPPassCode.
 */
#include "sender/PassCode.h"

#include "base/TextLines.h"
#include "reading/Charsets.h"
#include "settings/ListFiles.h"
#include "settings/PasswordCipher.h"

#include <QDir>

#include <iconv.h>

#include <optional>

namespace PassCode {

namespace {

// Code page 932 through glibc's iconv; a character it lacks becomes "?",
// as the Windows conversion does.
QByteArray toCp932(const QString& text)
{
    QByteArray out;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // When iconv has no CP932 converter, Latin-1 bytes are used instead.
    if (cd == iconv_t(-1))
        return text.toLatin1();
    // Each character is converted on its own, so one that CP932 lacks becomes a single "?" and the
    // rest still converts.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair goes in as one character, so a character outside the BMP yields its
        // bytes or one "?", never two.
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray utf8 = text.mid(i, length).toUtf8();
        i += length - 1;
        char* in = utf8.data();
        size_t inLeft = size_t(utf8.size());
        char buffer[8];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1))
            out += '?';
        else
            out.append(buffer, outPtr - buffer);
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray encryptWithSalt(const QString& password, const QByteArray& salt)
{
    return PasswordCipher::sealWithSalt(toCp932(trimmedOfControls(password)), salt);
}

QByteArray Encrypt_PassCode(const QString& password)
{
    return PasswordCipher::seal(toCp932(trimmedOfControls(password)));
}

QString Decrypt_PassCode(const QByteArray& file)
{
    const std::optional<QByteArray> plain = PasswordCipher::open(file);
    if (!plain)
        return QString();
    return Charsets::decodeWithIconvName(*plain, "CP932", "CP932");
}

QString readPasswordFile(const QString& appDataFolder)
{
    bool unreadable = false;
    const QByteArray file
        = ListFiles::loadBytes(QDir(appDataFolder).filePath(ListFileNames::SMTPPassCode), &unreadable);
    // An unreadable file gives an empty password, just as a file whose seal does not open does.
    return unreadable ? QString() : Decrypt_PassCode(file);
}

bool writePasswordFile(const QString& appDataFolder, const QString& password)
{
    return ListFiles::saveBytes(QDir(appDataFolder).filePath(ListFileNames::SMTPPassCode), Encrypt_PassCode(password));
}

} // namespace PassCode
