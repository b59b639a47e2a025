#pragma once

#include <QString>
#include <QStringList>

// A mail file decrypted without a window, the way the display and the
// list commands do it: an armoured text body (inline), a file that is an
// armoured block (header-less), or else the first attachment that looks
// encrypted.
namespace PgpFileDecryption {

struct Result
{
    bool ok = false;
    QString error;      // why nothing was decrypted
    QString shape;      // "inline", "headerless" or "attachment"
    QString attachment; // the attachment decrypted
    QString text;       // the plaintext, or the decrypted message's text
    QString html;       // the decrypted message's HTML, when it shows HTML
    QStringList list2;  // the decrypted message's attachments
    QString written;    // the plaintext file written into the output folder
};

// gpgProgram: the GnuPG program to run (as "GPGPath" would name it).
Result decrypt(const QString& file, const QString& gpgProgram, const QString& outputFolder,
               const QString& delimiter = QStringLiteral("--=-="));

} // namespace PgpFileDecryption
