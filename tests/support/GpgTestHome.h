#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A throw-away GnuPG home for one test: GNUPGHOME points into the given
// folder while it lives, with a key made for the test and no passphrase,
// an agent that never opens a passphrase window, stopped at the end. The user's own
// keyring is never touched.
class GpgTestHome
{
public:
    explicit GpgTestHome(const QString& folder);
    ~GpgTestHome();

    bool ready() const { return m_ready; }
    QString home() const { return m_home; }
    static QString gpg();
    static const QString kRecipient;

    // Runs gpg in this home; its standard output.
    QByteArray run(const QStringList& arguments, const QByteArray& input = {}, int* exitCode = nullptr) const;
    // The bytes encrypted to the test key, armoured or binary.
    QByteArray encrypt(const QByteArray& plaintext, bool armour = true) const;
    bool importKey(const QString& file) const;
    // Armoured data encrypted to a key whose secret part is then deleted:
    // what no key here opens.
    QByteArray encryptToAbsentKey(const QByteArray& plaintext) const;
    // Armoured data encrypted to a key with a passphrase, which the agent
    // cannot ask for (its entry program always fails), as on a desktop
    // without a graphical pinentry.
    QByteArray encryptToKeyNobodyCanUnlock(const QByteArray& plaintext) const;

private:
    QString m_home;
    QByteArray m_saved;
    bool m_hadHome = false;
    bool m_ready = false;
};
