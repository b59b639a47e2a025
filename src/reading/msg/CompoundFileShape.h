#pragma once

#include <QByteArray>
#include <QString>

// A look at a compound file's directory before libgsf reads it. libgsf
// builds its tree of entries by recursion over the left, right and child
// links, one stack frame a step: a directory whose links chain tens of
// thousands of entries overflows the stack and the whole program dies. The
// directory is walked here without recursion, and such a file is refused.
namespace CompoundFileShape {

constexpr int kMaxEntries = 100000;
constexpr int kMaxDepth = 2000;

// An empty text when the directory may be handed to libgsf (also when the
// bytes are no compound file at all: libgsf then says so itself), else why not.
QString refusal(const QByteArray& bytes);

} // namespace CompoundFileShape
