/*
 * Rebuilds the iPod's Play Counts file so its per-song entries stay in line with the song list
 * after removals. The header is checked first, and any mismatch returns NotAsExpected without
 * touching `result`. The entries at removed positions are skipped, the rest are copied in order,
 * and the count is patched.
 */
#include "database/playcounts.h"

#include "platform/binaryfile.h"
#include "platform/fileops.h"

#include <QtEndian>

namespace {

constexpr qint64 kSmallestHeader = 16;
constexpr qint64 kSmallestEntry = 4;
constexpr qint64 kCountAt = 12;

}  // namespace

PlayCountsOutcome playCountsAfterRemoval(const QString &path, const QList<qint32> &removed, qint32 songCount,
                                         QByteArray *result)
{
    if (!platform::fileExists(path))
        return PlayCountsOutcome::Absent;
    QByteArray bytes;
    {
        platform::BinaryFile file(path, platform::BinaryFile::Mode::Read);
        // A header needs at least 16 bytes to hold the tag and the three 32-bit fields read below.
        if (file.length() < kSmallestHeader || !file.hasTagAt(0, "mhdp"))
            return PlayCountsOutcome::NotAsExpected;
        const qint64 headerLength = file.readU32(4);
        const qint64 entryLength = file.readU32(8);
        const qint64 count = file.readU32(kCountAt);
        // The file must be exactly the header plus count whole entries, so trailing or missing
        // bytes reject it.
        if (headerLength < kSmallestHeader || entryLength < kSmallestEntry || count > songCount
            || headerLength + count * entryLength != file.length())
            return PlayCountsOutcome::NotAsExpected;
        bool touched = false;
        // A removed position at or beyond the count has no entry, so removals only past the end
        // leave the file unchanged.
        for (qint32 position : removed)
            touched = touched || position < count;
        if (!touched)
            return PlayCountsOutcome::Unchanged;

        bytes = file.read(0, headerLength);
        qint64 kept = 0;
        qsizetype next = 0;  // the next removed position to meet
        const QByteArray entries = file.read(headerLength, count * entryLength);
        // Because `removed` is ascending, one index walks it alongside the entries. With removed
        // {1, 3} and count 4, entries 0 and 2 are kept and the count becomes 2.
        for (qint64 position = 0; position < count; ++position) {
            while (next < removed.size() && removed[next] < position)
                ++next;
            if (next < removed.size() && removed[next] == position)
                continue;
            bytes.append(entries.constData() + position * entryLength, entryLength);
            ++kept;
        }
        qToLittleEndian<quint32>(static_cast<quint32>(kept), bytes.data() + kCountAt);
    }

    *result = bytes;
    return PlayCountsOutcome::Rewritten;
}
