#pragma once

#include <QByteArray>

typedef struct _GMimeStream GMimeStream;

// A read-only GMime stream over a QByteArray, sharing its bytes: GMime's
// own memory stream copies them, and a message keeps its stream for the
// parts' content, so a large message would be held twice. The stream holds
// a reference to the array, so the bytes live as long as it does.
GMimeStream* byteArrayStream(const QByteArray& bytes);
