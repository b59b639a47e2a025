/*
 * Builds, in memory, a compound file whose directory is a single sibling chain, for tests that
 * read such containers. It lays out one 512-byte header, then enough FAT sectors to map themselves
 * and the directory, then the directory sectors with four 128-byte entries each. The header lists
 * the FAT sectors and gives the directory's start, and the FAT links the directory sectors in
 * order.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// A compound file (the .msg container) whose directory is one long chain:
// the root's child links to the next entry by its right sibling, and so on,
// as a hostile or careless writer can make it.
inline QByteArray chainedCompoundFile(int entries)
{
    constexpr int sector = 512;
    // The root plus the given entries, rounded up to whole sectors of four entries; for example,
    // 10 entries give (10 + 4) / 4 = 3 sectors.
    const int directorySectors = (entries + 1 + 3) / 4;
    int fatSectors = 1;
    // Each FAT sector maps 128 sectors, so the FAT grows until it covers its own sectors plus the
    // directory.
    while (fatSectors * 128 < fatSectors + directorySectors)
        ++fatSectors;
    const auto put32 = [](QByteArray& b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); };
    QByteArray header(sector, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    qToLittleEndian<quint16>(0x3E, header.data() + 0x18);
    qToLittleEndian<quint16>(3, header.data() + 0x1A);
    qToLittleEndian<quint16>(0xFFFE, header.data() + 0x1C);
    qToLittleEndian<quint16>(9, header.data() + 0x1E);
    qToLittleEndian<quint16>(6, header.data() + 0x20);
    put32(header, 0x2C, quint32(fatSectors));
    put32(header, 0x30, quint32(fatSectors)); // the directory follows the FAT
    put32(header, 0x38, 4096);
    put32(header, 0x3C, 0xFFFFFFFE);
    put32(header, 0x44, 0xFFFFFFFE);
    // The header has room for 109 FAT sector numbers, so the entry count must keep fatSectors at
    // or below that.
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + i * 4, i < fatSectors ? quint32(i) : 0xFFFFFFFF);
    QByteArray fat(fatSectors * sector, '\xFF');
    for (int i = 0; i < fatSectors; ++i)
        put32(fat, i * 4, 0xFFFFFFFD);
    for (int i = 0; i < directorySectors; ++i)
        put32(fat, (fatSectors + i) * 4, i + 1 < directorySectors ? quint32(fatSectors + i + 1) : 0xFFFFFFFE);
    QByteArray directory(directorySectors * sector, '\0');
    for (int e = 0; e < directorySectors * 4; ++e) {
        const int at = e * 128;
        const QString name = e == 0 ? QStringLiteral("Root Entry") : QStringLiteral("s%1").arg(e);
        if (e <= entries) {
            directory.replace(at, name.size() * 2,
                              QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2));
            // The name length counts a terminator, which is already zero because the buffer starts
            // zeroed.
            qToLittleEndian<quint16>(quint16((name.size() + 1) * 2), directory.data() + at + 0x40);
            directory[at + 0x42] = char(e == 0 ? 5 : 2);
            directory[at + 0x43] = 1; // black
        }
        put32(directory, at + 0x44, 0xFFFFFFFF);
        // Entries 1 to entries-1 point to the next entry as their right sibling, so the chain is
        // as long as the entry count.
        put32(directory, at + 0x48, e >= 1 && e < entries ? quint32(e + 1) : 0xFFFFFFFF);
        put32(directory, at + 0x4C, e == 0 && entries > 0 ? 1 : 0xFFFFFFFF);
        put32(directory, at + 0x74, 0xFFFFFFFE);
    }
    // The sector numbered n sits at byte 512 * (n + 1), just after the header.
    return header + fat + directory;
}
