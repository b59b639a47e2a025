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

// GnuPG's options, in this order: --output OUTPUT --quiet --decrypt INPUT.
// They go to the program as a list, never through a shell, so no blank
// or quote in a path can split or add an argument.
QStringList decryptArguments(const QString& output, const QString& input);

// The GnuPG found on the search path, for a first set-up; empty when none.
QString installedPath();

} // namespace GpgProgram
