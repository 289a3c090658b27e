#pragma once

// Compound files made by hand (the container of .doc files and of
// password-protected Office packages): a version 3 header with 512-byte
// sectors, one allocation-table sector, and a directory of a root entry and
// the given streams, four entries a sector, chained in order. Only the
// directory is written; the streams hold nothing.

#include "LittleEndianWriter.h"

#include <QStringList>
#include <algorithm>

struct HandCompoundFile : LittleEndianWriter<HandCompoundFile> {
    static constexpr quint32 endOfChain = 0xFFFFFFFE;

    QStringList streams;
    // Where the directory begins and where its last sector leads, so a test
    // can send the chain out of the file or round in a circle.
    quint32 firstDirectorySector = 1;
    quint32 afterLastDirectorySector = endOfChain;

    QByteArray bytes() {
        constexpr int kSector = 512;
        constexpr int kEntriesPerSector = 4;
        QStringList names = streams;
        names.prepend(QStringLiteral("Root Entry"));
        const int directorySectors =
            int((names.size() + kEntriesPerSector - 1) / kEntriesPerSector);

        data.clear();
        raw("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").raw(QByteArray(16, '\0'));
        u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).raw(QByteArray(6, '\0'));
        u32(0).u32(1).u32(firstDirectorySector).u32(0).u32(4096).u32(endOfChain).u32(0);
        u32(endOfChain).u32(0).u32(0); // no DIFAT sectors; the table is sector 0
        for (int i = 1; i < 109; ++i)
            u32(0xFFFFFFFF);

        u32(0xFFFFFFFD); // sector 0 holds the table itself
        for (int s = 1; s <= directorySectors; ++s)
            u32(s < directorySectors ? quint32(s + 1) : afterLastDirectorySector);
        while (data.size() < 2 * kSector)
            u32(0xFFFFFFFF);

        for (int e = 0; e < directorySectors * kEntriesPerSector; ++e) {
            const QString name = e < names.size() ? names[e] : QString();
            QByteArray entry(128, '\0');
            for (qsizetype i = 0; i < name.size() && i < 31; ++i) {
                entry[2 * i] = char(name[i].unicode() & 0xFF);
                entry[2 * i + 1] = char(name[i].unicode() >> 8);
            }
            if (!name.isEmpty()) {
                const quint16 length = quint16(2 * (std::min<qsizetype>(name.size(), 31) + 1));
                entry[0x40] = char(length & 0xFF);
                entry[0x41] = char(length >> 8);
                entry[0x42] = char(e == 0 ? 5 : 2);
            }
            raw(entry);
        }
        return data;
    }
};
