#include "app/CommandLine.h"

#include <QFileInfo>

CommandLineChoice parseCommandLine(const QStringList& arguments)
{
    CommandLineChoice choice;
    if (arguments.isEmpty())
        return choice;
    const QString first = arguments.first();
    if (first.contains(QLatin1String("help"), Qt::CaseInsensitive)) {
        choice.showHelp = true;
        return choice;
    }
    bool ok = false;
    const int number = first.trimmed().toInt(&ok);
    if (ok) {
        choice.themeGiven = true;
        choice.theme = (number < 0 || number > 3) ? 0 : number;
    }
    // Text that names no file is not a message to open: the program
    // starts as without it, silently.
    const QString file = ok ? arguments.value(1) : first;
    if (!file.isEmpty() && QFileInfo::exists(file))
        choice.file = file;
    return choice;
}
