// The body index's stored buckets come from the archive, which another
// program or a damaged disk may have written: reading them and cutting
// grams from any text must never crash, and what they find must be
// ascending.
#include "archive/BodyGrams.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BodyGrams::Gram gram = 0;
    for (qsizetype i = 0; i < qMin<qsizetype>(4, bytes.size()); ++i)
        gram = (gram << 8) | quint8(bytes.at(i));
    if (const std::optional<QList<quint64>> documents = BodyGrams::findInBucket(bytes.mid(4), gram)) {
        if (!std::is_sorted(documents->begin(), documents->end()))
            std::abort();
    }
    // A bucket read whole lists what a lookup of each gram finds, and
    // survives being written again.
    if (const std::optional<QList<BodyGrams::Posting>> postings = BodyGrams::decodeBucket(bytes)) {
        for (const BodyGrams::Posting& posting : *postings) {
            if (BodyGrams::findInBucket(bytes, posting.gram) != posting.documents)
                std::abort();
        }
        const std::optional<QList<BodyGrams::Posting>> again
            = BodyGrams::decodeBucket(BodyGrams::encodeBucket(*postings));
        if (!again || again->size() != postings->size())
            std::abort();
    }
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    QList<BodyGrams::Gram> held = BodyGrams::ofText(text);
    std::sort(held.begin(), held.end());
    // Each gram once.
    if (std::adjacent_find(held.begin(), held.end()) != held.end())
        std::abort();
    // A text holds the grams of itself as a keyword line.
    if (const std::optional<QList<BodyGrams::Gram>> needed = BodyGrams::ofKeywordLine(text)) {
        for (const BodyGrams::Gram g : *needed) {
            if (!std::binary_search(held.begin(), held.end(), g))
                std::abort();
        }
    }
    return 0;
}
