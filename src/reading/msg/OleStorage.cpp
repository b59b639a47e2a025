/*
 * Reads and writes OLE2 compound files through libgsf. OleStorage::open checks the file's shape,
 * copies the bytes into a shared buffer that libgsf reads in place, and wraps the root directory.
 * Each child storage shares that buffer and holds its own libgsf reference, so any storage keeps
 * the data alive. OleWriter collects streams as slash-split paths, including whole trees copied
 * from an OleStorage, and bytes() replays them into a new compound file in memory. initialiseGsf
 * must run before libgsf is used; both open and bytes call it.
 */
#include "reading/msg/OleStorage.h"

#include "reading/msg/CompoundFileShape.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <QMap>

#include <mutex>

void initialiseGsf()
{
    // call_once makes the setup run once, even when several threads open files at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // libgsf warns on standard error about every oddity of a damaged
        // file, and guards its reads with assertions that it reports the
        // same way (and then refuses the read); the reader says itself what
        // matters to the user.
        for (const char* domain : {"libgsf:msole", "libgsf"})
            g_log_set_handler(
                domain,
                GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

namespace {

std::shared_ptr<GsfInfile> holdInfile(GsfInfile* infile)
{
    // The deleter drops the one reference taken over from libgsf; a null pointer is skipped.
    return std::shared_ptr<GsfInfile>(infile, [](GsfInfile* p) {
        if (p)
            g_object_unref(p);
    });
}

} // namespace

OleStorage::OleStorage(std::shared_ptr<const QByteArray> bytes, std::shared_ptr<GsfInfile> infile)
    : m_bytes(std::move(bytes))
    , m_infile(std::move(infile))
{ }

std::optional<OleStorage> OleStorage::open(const QByteArray& bytes, QString* error)
{
    initialiseGsf();
    // The shape check runs before libgsf sees the bytes, so a refused file never reaches its
    // parser; the refusal text becomes the error.
    const QString shapeRefusal = CompoundFileShape::refusal(bytes);
    if (!shapeRefusal.isEmpty()) {
        if (error)
            *error = shapeRefusal;
        return std::nullopt;
    }
    // FALSE tells libgsf not to free the buffer, so this copy must outlive the input; every
    // OleStorage made from it keeps it in m_bytes for that reason.
    auto held = std::make_shared<const QByteArray>(bytes);
    GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(held->constData()), held->size(), FALSE);
    if (!input) {
        if (error)
            *error = QStringLiteral("empty file");
        return std::nullopt;
    }
    GError* gerror = nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, &gerror);
    // The local reference to the input is released whether or not parsing worked; on success the
    // infile is what the returned storage keeps.
    g_object_unref(input);
    if (!infile) {
        // A GError's message is preferred; without one a generic reason is given, and the GError
        // is freed either way.
        if (error)
            *error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("not a compound file");
        if (gerror)
            g_error_free(gerror);
        return std::nullopt;
    }
    return OleStorage(held, holdInfile(infile));
}

QStringList OleStorage::childNames() const
{
    QStringList names;
    // A child whose name libgsf cannot give is skipped, so the list can be shorter than the count.
    const int count = gsf_infile_num_children(m_infile.get());
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(m_infile.get(), i);
        if (name)
            names << QString::fromUtf8(name);
    }
    return names;
}

bool OleStorage::hasChild(const QString& name) const
{
    // Builds the whole name list on each call; the comparison is exact and case-sensitive.
    return childNames().contains(name);
}

bool OleStorage::isStorage(const QString& name) const
{
    GsfInput* child = gsf_infile_child_by_name(m_infile.get(), name.toUtf8().constData());
    if (!child)
        return false;
    // Both tests are needed: a child can be an infile yet report a negative child count, and then
    // it counts as a stream.
    const bool folder = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
    g_object_unref(child);
    return folder;
}

std::optional<QByteArray> OleStorage::stream(const QString& name) const
{
    GsfInput* child = gsf_infile_child_by_name(m_infile.get(), name.toUtf8().constData());
    if (!child)
        return std::nullopt;
    std::optional<QByteArray> content;
    // Example: a 4096-byte file whose directory claims a stream of a million bytes yields nullopt;
    // a zero-length stream yields an empty array without any read.
    const gsf_off_t size = gsf_input_size(child);
    // A stream that claims more than the whole file is damage, not content.
    if (size >= 0 && size <= m_bytes->size()) {
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        // A short or failed read leaves content unset, so a partial stream is never returned.
        if (size == 0 || gsf_input_read(child, size_t(size), reinterpret_cast<guint8*>(bytes.data())))
            content = bytes;
    }
    g_object_unref(child);
    return content;
}

std::optional<OleStorage> OleStorage::storage(const QString& name) const
{
    GsfInput* child = gsf_infile_child_by_name(m_infile.get(), name.toUtf8().constData());
    if (!child)
        return std::nullopt;
    if (!GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0) {
        g_object_unref(child);
        return std::nullopt;
    }
    // The child's reference passes to the new storage rather than being released, and the byte
    // buffer is shared with this one.
    return OleStorage(m_bytes, holdInfile(GSF_INFILE(child)));
}

// ---------------------------------------------------------------- writing

void OleWriter::addStream(const QString& path, const QByteArray& bytes)
{
    // Empty parts are dropped, so "a//b/" becomes ["a", "b"] and the last part names the stream.
    m_entries.append(Entry{path.split(u'/', Qt::SkipEmptyParts), bytes});
}

void OleWriter::addStorage(const QString& path, const OleStorage& storage)
{
    for (const QString& name : storage.childNames()) {
        const QString child = path.isEmpty() ? name : path + u'/' + name;
        if (storage.isStorage(name)) {
            if (const auto sub = storage.storage(name)) {
                // Counting entries before the recursive copy tells whether the subtree added
                // anything; if it did not, a path ending in an empty part records the folder
                // alone, and bytes() creates it without a stream.
                const qsizetype before = m_entries.size();
                addStorage(child, *sub);
                if (m_entries.size() == before) // an empty storage is kept as one
                    m_entries.append(Entry{child.split(u'/') << QString(), {}});
            }
        } else if (const auto bytes = storage.stream(name)) {
            addStream(child, *bytes);
        }
    }
}

namespace {

// The folders of the tree being written, so that each is made once.
struct Folders
{
    // Keys are slash-joined paths with a leading slash, such as "/a" and "/a/b"; the folders stay
    // open until bytes() closes and releases them.
    QMap<QString, GsfOutfile*> made;

    // Walks the path and creates each missing level as a directory child of the one above; an
    // empty path returns root itself. Example: ["a","b"] makes "/a" then "/a/b", and a later
    // ["a","c"] reuses "/a".
    GsfOutfile* folder(GsfOutfile* root, const QStringList& path)
    {
        GsfOutfile* parent = root;
        QString key;
        for (const QString& part : path) {
            key += u'/' + part;
            if (!made.contains(key))
                made.insert(key, GSF_OUTFILE(gsf_outfile_new_child(parent, part.toUtf8().constData(), TRUE)));
            parent = made.value(key);
        }
        return parent;
    }
};

} // namespace

QByteArray OleWriter::bytes() const
{
    initialiseGsf();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(memory);
    Folders folders;
    bool ok = root != nullptr;
    // Every stream is written and closed before its folders close.
    for (const Entry& entry : m_entries) {
        // After the first failure, the remaining entries are skipped and ok stays false.
        if (!ok || entry.path.isEmpty())
            continue;
        // All parts but the last form the folder path.
        GsfOutfile* parent = folders.folder(root, entry.path.mid(0, entry.path.size() - 1));
        if (entry.path.last().isEmpty())
            continue; // an empty folder
        GsfOutput* stream = gsf_outfile_new_child(parent, entry.path.last().toUtf8().constData(), FALSE);
        ok = stream
            && gsf_output_write(stream, size_t(entry.bytes.size()),
                                reinterpret_cast<const guint8*>(entry.bytes.constData()))
            && gsf_output_close(stream);
        if (stream)
            g_object_unref(stream);
    }
    // Deepest folders first.
    QStringList keys = folders.made.keys();
    // Sorting by slash count puts "/a/b" (two) before "/a" (one), so each child folder closes
    // before its parent.
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
    for (const QString& key : keys) {
        gsf_output_close(GSF_OUTPUT(folders.made.value(key)));
        g_object_unref(folders.made.value(key));
    }
    QByteArray result;
    if (root) {
        // The root closes last, and a failure there also leaves the result empty.
        ok = gsf_output_close(GSF_OUTPUT(root)) && ok;
        g_object_unref(root);
    }
    if (ok) {
        const gsf_off_t size = gsf_output_size(memory);
        const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
        // The bytes are copied out before the memory sink is released below; a zero-size output
        // gives an empty result.
        if (data && size > 0)
            result = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    // Closing the compound file has closed its memory sink too.
    g_object_unref(memory);
    return result;
}
