/*
 * Reads the song positions an On-The-Go file lists and, after songs are removed from the song
 * list, rebuilds that file so each remaining entry still points at the same song.
 * onTheGoAfterRemoval reads the header and entries through readOnTheGoEntries, shifts or drops
 * each entry against the sorted removed positions, and returns the new bytes without writing them.
 */
#include "database/onthego.h"

#include "platform/binaryfile.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"

#include <QtEndian>

#include <algorithm>

namespace {

// The 32-bit entry count sits at byte 12; the entries, 4 bytes each, begin at byte 20.
constexpr qint64 kCountOffset = 12;
constexpr qint64 kEntriesOffset = 20;

}  // namespace

QList<quint32> readOnTheGoEntries(platform::BinaryFile &file)
{
    const qint64 count = file.readU32(kCountOffset);
    // Dividing the room behind the header avoids multiplying the count; a 28-byte file holds (28 -
    // 20) / 4 = 2 entries.
    if (count > (file.length() - kEntriesOffset) / 4)
        throw platform::RuntimeFailure(platform::ErrorNumber::InvalidFileFormat,
                                       QStringLiteral("The On-The-Go list %1 names %2 entries, more than the file holds.")
                                           .arg(file.path())
                                           .arg(count));
    QList<quint32> entries;
    entries.reserve(count);
    for (qint64 k = 0; k < count; ++k)
        entries.append(file.readU32(kEntriesOffset + 4 * k));
    return entries;
}

std::optional<QByteArray> onTheGoAfterRemoval(const QString &path, const QList<qint32> &removed)
{
    if (removed.isEmpty() || !platform::fileExists(path))
        return std::nullopt;
    QByteArray header;
    QList<quint32> entries;
    {
        platform::BinaryFile file(path, platform::BinaryFile::Mode::Read);
        header = file.read(0, kEntriesOffset);
        entries = readOnTheGoEntries(file);
    }

    QList<quint32> kept;
    for (quint32 entry : std::as_const(entries)) {
        // The index of the first removed position not below the entry is how many removed songs
        // sat before it. With removed {2, 5}, entry 7 becomes 5, entry 3 becomes 2, and entry 5 is
        // dropped.
        const auto below = std::lower_bound(removed.begin(), removed.end(), static_cast<qint64>(entry),
                                            [](qint32 a, qint64 b) { return a < b; });
        if (below != removed.end() && *below == static_cast<qint64>(entry))
            continue;
        kept.append(entry - static_cast<quint32>(below - removed.begin()));
    }
    // Equal lists mean no entry was dropped or shifted, so the file can stay as it is.
    if (kept == entries)
        return std::nullopt;

    QByteArray bytes = header;
    // The first 20 bytes are copied unchanged; only the count at byte 12 is overwritten.
    qToLittleEndian<quint32>(static_cast<quint32>(kept.size()), bytes.data() + kCountOffset);
    for (quint32 entry : std::as_const(kept)) {
        char le[4];
        qToLittleEndian(entry, le);
        bytes.append(le, 4);
    }
    return bytes;
}
