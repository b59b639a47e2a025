/*
 * Turns Windows code page numbers into character set names that Charsets::decode accepts, and maps
 * charset numbers to code pages. ofRtfCharset, charsetName and decode form a chain: charset number
 * to code page, code page to name, name to text.
 */
#include "reading/CodePages.h"

#include "reading/Charsets.h"

namespace CodePages {

QByteArray charsetName(int codePage)
{
    switch (codePage) {
    case 0:
        // The empty name makes Charsets::decode treat the bytes as undeclared and guess their
        // character set.
        return {};
    case 932:
        return "CP932";
    case 65001:
        return "UTF-8";
    case 50220:
    case 50221:
    case 50222:
        // All three are read as plain ISO-2022-JP; Charsets handles the half-width katakana shifts
        // any of them may use.
        return "ISO-2022-JP";
    case 51932:
    case 20932:
        return "EUC-JP";
    case 936:
        return "GBK";
    case 950:
        return "BIG5";
    case 949:
        return "CP949";
    case 20127:
        return "US-ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        // 1251 gives "windows-1251", while 874 gives "CP874", which iconv knows.
        return codePage >= 1250 && codePage <= 1258 ? "windows-" + QByteArray::number(codePage)
                                                    : "CP" + QByteArray::number(codePage);
    }
}

int ofRtfCharset(int charset)
{
    switch (charset) {
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        // Any number not listed, 0 included, falls back to Windows-1252.
        return 1252;
    }
}

QString decode(const QByteArray& bytes, int codePage)
{
    return Charsets::decode(bytes, charsetName(codePage));
}

} // namespace CodePages
