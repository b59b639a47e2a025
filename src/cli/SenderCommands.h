#pragma once

#include "cli/CliCommands.h"

// "tallowin-cli sender ...": the bulk sender without its window.
int runSenderCommand(const QStringList& arguments, CliStreams streams);
