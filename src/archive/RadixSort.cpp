/*
 * Sorts keys in place by a least-significant-digit radix sort over 11-bit digits from lowBit up,
 * scattering each pass into a scratch list and swapping it in.
 */
#include "archive/RadixSort.h"

#include <array>

void radixSortFromBit(QList<quint64>& keys, int lowBit)
{
    constexpr int kDigitBits = 11;
    constexpr quint64 kDigitMask = (quint64(1) << kDigitBits) - 1;
    QList<quint64> other(keys.size());
    for (int shift = lowBit; shift < 64; shift += kDigitBits) {
        // Counts go one slot up, so the prefix sums below turn them into each digit's first output
        // position.
        std::array<qsizetype, (1 << kDigitBits) + 1> starts{};
        bool allOneDigit = true;
        const quint64 firstDigit = keys.isEmpty() ? 0 : (keys.first() >> shift) & kDigitMask;
        for (const quint64 key : std::as_const(keys)) {
            const quint64 digit = (key >> shift) & kDigitMask;
            ++starts[digit + 1];
            allOneDigit = allOneDigit && digit == firstDigit;
        }
        if (allOneDigit)
            continue; // nothing to reorder on this digit (the top bits are often all zero)
        for (size_t d = 1; d < starts.size(); ++d)
            starts[d] += starts[d - 1];
        for (const quint64 key : std::as_const(keys))
            other[starts[(key >> shift) & kDigitMask]++] = key;
        keys.swap(other);
    }
}
