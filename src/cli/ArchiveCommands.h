#pragma once

#include "cli/CliCommands.h"

// "tallowin-cli archive ...": creating archives and the default archive.
int runArchiveCommand(const QStringList& arguments, CliStreams streams);

// The archive verbs as "create|check|...", for the general usage.
QString archiveVerbNames();

// The MailAccount rows of the configuration the program would use.
QStringList accountRowsInUse();
