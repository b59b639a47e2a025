#pragma once

#include <QString>
#include <QStringList>

// The program's one optional argument: a theme number for this run, or a
// request for the list of arguments.
struct CommandLineChoice
{
    bool showHelp = false;
    bool themeGiven = false; // a theme came from the command line; the stored one is not read
    int theme = 0;
    // A message file to open: the argument after the theme number, or the
    // first argument when it is not a number (the desktop's "Open with");
    // empty when the argument names nothing that exists.
    QString file;
};

inline const QString kCommandLineHelpText = QStringLiteral("コマンドライン引数\r\n0:Win/1:ライト/2:ダーク/3:Win10");

// arguments: the program's arguments without the program name.
CommandLineChoice parseCommandLine(const QStringList& arguments);
