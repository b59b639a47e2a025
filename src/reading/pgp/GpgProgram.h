#pragma once

#include <QString>
#include <QStringList>

class ParameterTable;

// The external GnuPG program, as the settings name it.
namespace GpgProgram {

// The trimmed "GPGPath" when it names an existing file; empty otherwise
// ("Dummy Data" counts as not set).
QString usablePath(const ParameterTable& parameters);
QString usablePath(const QString& configured);

// GnuPG's options, in this order: --status-fd 2 --output OUTPUT --decrypt
// INPUT. They go to the program as a list, never through a shell, so no
// blank or quote in a path can split or add an argument. The status lines
// on the error output tell why the agent gave no key; --quiet would leave
// that line out, and end every such failure on "No secret key".
QStringList decryptArguments(const QString& output, const QString& input);

// What the user reads when GnuPG wrote no plaintext, from its error
// output: that the passphrase could not be asked for, was cancelled or was
// wrong; else GnuPG's own words without the status lines.
QString readableFailure(const QString& errorOutput);

// The GnuPG found on the search path, for a first set-up; empty when none.
QString installedPath();

} // namespace GpgProgram
