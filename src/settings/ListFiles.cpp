/*
 * Reads and writes small text list files, such as the form title in the application data folder.
 * Every load goes through loadBytes, which treats a missing file as empty without reporting it. A
 * file that exists but cannot be opened or read is reported as unreadable. Loaded text loses a
 * leading byte order mark and is split into lines. Saves go through QSaveFile, so the target is
 * replaced only when the commit succeeds.
 */
#include "settings/ListFiles.h"

#include "base/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace ListFiles {

QStringList loadUtf8(const QString& path, bool* unreadable)
{
    QByteArray bytes = loadBytes(path, unreadable);
    // A leading UTF-8 byte order mark is removed, so it does not end up inside the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return splitTextLines(QString::fromUtf8(bytes));
}

QStringList loadDetectingBom(const QString& path, bool* unreadable)
{
    const QByteArray bytes = loadBytes(path, unreadable);
    // The encoding is guessed from the data by Qt, with UTF-8 when nothing is detected.
    // ConvertInitialBom keeps a leading mark as U+FEFF, and the next step removes it.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return splitTextLines(text);
}

bool saveUtf8(const QString& path, const QStringList& lines, const QByteArray& lineEnd)
{
    // Every saved file starts with a UTF-8 byte order mark. Each line, including the last, ends
    // with lineEnd.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += lineEnd;
    }
    return saveBytes(path, bytes);
}

QByteArray loadBytes(const QString& path, bool* unreadable)
{
    QFile file(path);
    bool failed = false;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        failed = file.error() != QFileDevice::NoError;
    } else {
        // A path that cannot be opened counts as unreadable only if it exists, so a missing file
        // gives empty bytes with unreadable false.
        failed = QFileInfo::exists(path);
    }
    if (unreadable)
        *unreadable = failed;
    return failed ? QByteArray() : bytes;
}

bool saveBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

bool ensureFileExists(const QString& path)
{
    if (QFile::exists(path))
        return true;
    QFile file(path);
    // Creates an empty file when none exists. Returns false when it cannot be created, and leaves
    // an existing file unchanged.
    return file.open(QIODevice::WriteOnly);
}

QString readFormTitle(const QString& appDataFolder)
{
    const QByteArray bytes = loadBytes(QDir(appDataFolder).filePath(ListFileNames::FormTitle));
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.trimmed();
}

bool writeFormTitle(const QString& appDataFolder, const QString& caption)
{
    return saveUtf8(QDir(appDataFolder).filePath(ListFileNames::FormTitle), {caption});
}

} // namespace ListFiles
