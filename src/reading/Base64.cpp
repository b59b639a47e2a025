#include "reading/Base64.h"

namespace {

// The value of each byte, -1 for bytes that are skipped; both alphabets
// (standard and URL-safe). A table: this loop runs over every attachment.
struct Alphabet
{
    signed char value[256];
    constexpr Alphabet()
        : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<signed char>(i);
            value['a' + i] = static_cast<signed char>(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<signed char>(52 + i);
        value[int('+')] = value[int('-')] = 62;
        value[int('/')] = value[int('_')] = 63;
    }
};
constexpr Alphabet kAlphabet;

} // namespace

// Written by hand: Qt's and GMime's decoders both stop at the first padding.
QByteArray decodeBase64Lenient(const QByteArray& encoded)
{
    // Written through a pointer into a buffer of the largest possible size,
    // then cut to what was written.
    QByteArray out(encoded.size() * 3 / 4 + 3, Qt::Uninitialized);
    char* o = out.data();
    quint32 group = 0;
    int count = 0;
    const auto flush = [&] {
        if (count >= 2)
            *o++ = char((group >> (6 * count - 8)) & 0xFF);
        if (count >= 3)
            *o++ = char((group >> (6 * count - 16)) & 0xFF);
        group = 0;
        count = 0;
    };
    const auto* in = reinterpret_cast<const unsigned char*>(encoded.constData());
    const qsizetype n = encoded.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Whole groups of four, between groups, in one step: nearly all of
        // the data. Anything else (line breaks, padding, junk) goes below.
        while (count == 0 && i + 4 <= n) {
            const int a = kAlphabet.value[in[i]];
            const int b = kAlphabet.value[in[i + 1]];
            const int c = kAlphabet.value[in[i + 2]];
            const int d = kAlphabet.value[in[i + 3]];
            if ((a | b | c | d) < 0)
                break;
            const quint32 quad = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
            *o++ = char(quad >> 16);
            *o++ = char((quad >> 8) & 0xFF);
            *o++ = char(quad & 0xFF);
            i += 4;
        }
        if (i >= n)
            break;
        const char c = char(in[i]);
        if (c == '=') {
            flush();
            continue;
        }
        const int v = kAlphabet.value[static_cast<unsigned char>(c)];
        if (v < 0)
            continue;
        group = (group << 6) | quint32(v);
        if (++count == 4) {
            *o++ = char((group >> 16) & 0xFF);
            *o++ = char((group >> 8) & 0xFF);
            *o++ = char(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    flush();
    out.truncate(o - out.constData());
    return out;
}
