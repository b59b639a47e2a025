/*
 * Stateless helpers around the GnuPG program: whether a configured path is usable, the decrypt
 * argument list, a readable reason built from GnuPG's error output, and a search-path fallback for
 * a first set-up.
 */
#include "reading/pgp/GpgProgram.h"

#include "reading/pgp/PgpTexts.h"
#include "settings/ParameterTable.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace GpgProgram {

QString usablePath(const QString& configured)
{
    // Unset values return empty before any file test; a folder or a path that does not exist also
    // gives empty.
    if (ParameterTable::isUnset(configured))
        return {};
    const QString path = configured.trimmed();
    return QFileInfo(path).isFile() ? path : QString();
}

QString usablePath(const ParameterTable& parameters)
{
    return usablePath(parameters.value(QStringLiteral("GPGPath")));
}

QStringList decryptArguments(const QString& output, const QString& input)
{
    return {QStringLiteral("--status-fd"), QStringLiteral("2"),
            QStringLiteral("--output"),    output,
            QStringLiteral("--decrypt"),   input};
}

QString readableFailure(const QString& errorOutput)
{
    // libgpg-error's codes, in the low 16 bits of a status ERROR value.
    constexpr int kBadPassphraseCode = 11;
    constexpr int kNoPinentryCode = 85;
    constexpr int kPinentryErrorCode = 86;
    constexpr int kCancelledCode = 99;
    constexpr int kNoTerminalCode = 32870; // ENOTTY: a text pinentry without a terminal
    static const QString status = QStringLiteral("[GNUPG:] ");
    QStringList words;
    // Lines are read in order: the first status ERROR line carrying a known code decides and
    // returns at once, while plain lines are gathered only for the fallback text.
    for (const QString& line : errorOutput.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(status)) {
            // The lines that only describe the message (the key it is
            // encrypted to, and that key's user on an indented line) are
            // no reason.
            const bool describes = line.startsWith(u' ') || line.startsWith(u'\t')
                || trimmed.startsWith(QLatin1String("gpg: encrypted with"));
            if (!trimmed.isEmpty() && !describes)
                words << trimmed;
            continue;
        }
        // Example: "[GNUPG:] ERROR pkdecrypt_failed 83886179" splits into three fields; 83886179 &
        // 0xFFFF is 99, so the cancelled text is returned.
        const QStringList fields = trimmed.mid(status.size()).split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 3 || fields.at(0) != QLatin1String("ERROR"))
            continue;
        const int code = int(fields.at(2).toLongLong() & 0xFFFF);
        if (code == kNoPinentryCode || code == kPinentryErrorCode || code == kNoTerminalCode)
            return PgpTexts::kCannotAsk;
        if (code == kCancelledCode)
            return PgpTexts::kPassphraseCancelled;
        if (code == kBadPassphraseCode)
            return PgpTexts::kBadPassphrase;
    }
    // When no known code appears, the gathered lines are returned joined with newlines; empty when
    // there were none.
    return words.join(u'\n');
}

QString installedPath()
{
    // gpg is tried before gpg2.
    for (const char* name : {"gpg", "gpg2"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace GpgProgram
