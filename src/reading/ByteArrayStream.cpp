/*
 * Implements a read-only GMime stream type whose bytes come from a QByteArray held by pointer in
 * each stream object. byteArrayStream makes one over the whole array, and substream makes another
 * over the same bytes with narrower bounds. Positions are absolute offsets into the array, and
 * every read, seek and end test keeps them inside the window from bound_start to endOf. Writes
 * fail, and finalize deletes the stream's array before GMime's own finalize runs.
 */
#include "reading/ByteArrayStream.h"

#include <gmime/gmime.h>

#include <cstring>

namespace {

struct QtByteStream
{
    GMimeStream parent;
    // Owned by this stream: set right after g_object_new and deleted in finalize.
    QByteArray* bytes;
};

struct QtByteStreamClass
{
    GMimeStreamClass parent_class;
};

GType qt_byte_stream_get_type();
G_DEFINE_TYPE(QtByteStream, qt_byte_stream, GMIME_TYPE_STREAM)

QtByteStream* self(GMimeStream* stream)
{
    return reinterpret_cast<QtByteStream*>(stream);
}

// Where the stream's window ends in the bytes.
gint64 endOf(GMimeStream* stream)
{
    const gint64 size = self(stream)->bytes->size();
    // A bound_end of -1 leaves the window open to the array's end; a bound of 100 over 60 bytes
    // ends at 60.
    return stream->bound_end == -1 ? size : std::min(stream->bound_end, size);
}

ssize_t readBytes(GMimeStream* stream, char* buffer, size_t length)
{
    const gint64 end = endOf(stream);
    if (stream->position < stream->bound_start || stream->position > end)
        return -1;
    // At the window's end n is 0, so the read returns 0 rather than -1, and atEnd then reports the
    // end of the stream.
    const gint64 n = std::min<gint64>(gint64(length), end - stream->position);
    if (n > 0) {
        std::memcpy(buffer, self(stream)->bytes->constData() + stream->position, size_t(n));
        stream->position += n;
    }
    return ssize_t(n);
}

ssize_t refuseWrite(GMimeStream*, const char*, size_t)
{
    return -1;
}

int nothingToDo(GMimeStream*)
{
    return 0;
}

gboolean atEnd(GMimeStream* stream)
{
    return stream->position >= endOf(stream);
}

int reset(GMimeStream* stream)
{
    stream->position = stream->bound_start;
    return 0;
}

gint64 seek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence)
{
    gint64 target = offset;
    if (whence == GMIME_STREAM_SEEK_CUR)
        target = stream->position + offset;
    else if (whence == GMIME_STREAM_SEEK_END)
        target = endOf(stream) + offset;
    // A target outside the window fails and leaves the position as it was; SEEK_END with -10 over
    // a 60-byte window goes to 50.
    if (target < stream->bound_start || target > endOf(stream))
        return -1;
    stream->position = target;
    return target;
}

gint64 tell(GMimeStream* stream)
{
    return stream->position;
}

gint64 length(GMimeStream* stream)
{
    // Counts the whole window from bound_start, not what is left after the current position.
    return endOf(stream) - stream->bound_start;
}

GMimeStream* substream(GMimeStream* stream, gint64 start, gint64 end)
{
    auto* sub = static_cast<QtByteStream*>(g_object_new(qt_byte_stream_get_type(), nullptr));
    // The substream gets its own array so that it can outlive the parent stream's finalize.
    sub->bytes = new QByteArray(*self(stream)->bytes);
    // start and end are offsets into the same bytes, so the reads can index the array directly.
    g_mime_stream_construct(GMIME_STREAM(sub), start, end);
    return GMIME_STREAM(sub);
}

void finalize(GObject* object)
{
    delete reinterpret_cast<QtByteStream*>(object)->bytes;
    G_OBJECT_CLASS(qt_byte_stream_parent_class)->finalize(object);
}

void qt_byte_stream_class_init(QtByteStreamClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = finalize;
    GMimeStreamClass* stream = GMIME_STREAM_CLASS(klass);
    stream->read = readBytes;
    stream->write = refuseWrite;
    stream->flush = nothingToDo;
    stream->close = nothingToDo;
    stream->eos = atEnd;
    stream->reset = reset;
    stream->seek = seek;
    stream->tell = tell;
    stream->length = length;
    stream->substream = substream;
}

void qt_byte_stream_init(QtByteStream* stream)
{
    stream->bytes = nullptr;
}

} // namespace

GMimeStream* byteArrayStream(const QByteArray& bytes)
{
    auto* stream = static_cast<QtByteStream*>(g_object_new(qt_byte_stream_get_type(), nullptr));
    stream->bytes = new QByteArray(bytes);
    g_mime_stream_construct(GMIME_STREAM(stream), 0, -1);
    return GMIME_STREAM(stream);
}
