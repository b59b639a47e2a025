#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the decryption hands to GnuPG, and the tests of what is armoured
// OpenPGP data.
namespace PgpArmour {

inline const QString kBegin = QStringLiteral("-----BEGIN PGP MESSAGE-----");

// Inline text: the plaintext is ISO-2022-JP when one of the two lines after
// the first marker line names that charset (an armour header line).
bool inlineIsJis(const QStringList& bodyLines);

// The input of an inline decryption: the body lines as they stand.
QByteArray inlineInput(const QStringList& bodyLines);

// The input of a header-less file: its header lines that hold the marker,
// an empty line, then the body lines. A file that is only an armoured
// block has no header of its own; its body then repeats those first
// lines, which are left out the second time.
QByteArray headerlessInput(const QString& headerBlock, const QStringList& bodyLines);

// The header block of a file (its lines up to the first empty line), and
// whether it holds the marker: armoured OpenPGP text rather than binary data.
QString fileHeaderBlock(const QString& path);
bool isArmoured(const QString& headerBlock);

} // namespace PgpArmour
