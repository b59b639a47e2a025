#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Attached documents for tests, written by the test itself: a PDF by Qt's
// PDF writer (Japanese through an embedded CJK font), Office Open XML and
// OpenDocument files as zips of XML through libgsf, and a PDF that opens
// for no password.
namespace DocumentFixtures {

// pictureBytes: a picture of random pixels of about that many bytes on the
// first page, as scanned stamps and logos make most of a real PDF's size.
QByteArray pdfWith(const QStringList& lines, int pictureBytes = 0);
QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>>& members);
QByteArray docx(const QString& text);
QByteArray xlsx();
QByteArray odt();
QByteArray lockedPdf();
// A few kilobytes whose page draws a form that draws the next form fan
// times, depth forms deep, the last showing a word: fan^depth words.
QByteArray fanOutPdf(int depth, int fan);

} // namespace DocumentFixtures
