#pragma once

#include <QString>

// The two work files of a decryption in mail_dat: the armoured input and
// the plaintext GnuPG writes ("Dcr_....txt").
struct PgpWorkFiles
{
    QString input;
    QString output;

    // For an attachment: the caption, and "Dcr_" + the caption with ".txt"
    // for its extension; both kept inside the folder whatever the caption.
    static PgpWorkFiles forAttachment(const QString& workFolder, const QString& caption);
    // For an inline or header-less decryption: names of their own, new in
    // the folder, so that they never meet the message's own work copy.
    static PgpWorkFiles forMessage(const QString& workFolder);

    // GnuPG asks before it replaces a file, and nobody could answer: the
    // output must not exist when it starts.
    bool clearOutput() const;
    void removeBoth() const;
};
