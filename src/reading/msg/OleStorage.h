#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct _GsfInfile;

// A storage (folder) of an OLE2 compound file, read with libgsf: the
// container of Outlook .msg files. The file's bytes are held for as long
// as any storage of it is in use.
class OleStorage
{
public:
    // The root storage; nullopt with the reason when the bytes are not a
    // compound file libgsf can read.
    static std::optional<OleStorage> open(const QByteArray& bytes, QString* error = nullptr);

    QStringList childNames() const;
    bool hasChild(const QString& name) const;
    bool isStorage(const QString& name) const;
    // A stream's whole content; nullopt when there is no such stream or it
    // cannot be read completely. No stream is longer than the file itself.
    std::optional<QByteArray> stream(const QString& name) const;
    std::optional<OleStorage> storage(const QString& name) const;

private:
    OleStorage(std::shared_ptr<const QByteArray> bytes, std::shared_ptr<_GsfInfile> infile);

    std::shared_ptr<const QByteArray> m_bytes;
    std::shared_ptr<_GsfInfile> m_infile;
};

// Writes a compound file: streams and storages by path ("a/b/stream").
class OleWriter
{
public:
    void addStream(const QString& path, const QByteArray& bytes);
    // Copies a storage's whole tree under the given folder path (empty: the root).
    void addStorage(const QString& path, const OleStorage& storage);
    // The compound file; empty when libgsf could not write it.
    QByteArray bytes() const;

private:
    struct Entry
    {
        QStringList path;
        QByteArray bytes;
    };
    QList<Entry> m_entries;
};

void initialiseGsf();
