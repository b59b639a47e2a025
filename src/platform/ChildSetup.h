#pragma once

// Run in a child process between fork and exec (a QProcess child process
// modifier, or after a fork of our own): the termination signals unblocked,
// as a fresh program expects them, and none of this program's open files
// handed on. The archive's engine opens its database file without
// close-on-exec, so a viewer or mail client started while an archive is
// open would otherwise hold the archive's lock for as long as it runs.
void prepareChildProcess();
