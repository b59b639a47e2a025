#pragma once

#include <QByteArray>

#include <optional>

// PR_RTF_COMPRESSED: the Rich Text Format body of an Outlook message in
// the compressed form of [MS-OXRTFCP] ("LZFu"), or stored uncompressed
// ("MELA"). Written by hand: no Debian library reads it.
namespace CompressedRtf {

// The RTF text; nullopt when the data is damaged (a header or reference
// that points outside what is there).
std::optional<QByteArray> decompress(const QByteArray& data);

// The opposite, for tests: the uncompressed ("MELA") form of RTF text.
QByteArray storeUncompressed(const QByteArray& rtf);
// A compressed form that uses dictionary references, for tests.
QByteArray compress(const QByteArray& rtf);

} // namespace CompressedRtf
