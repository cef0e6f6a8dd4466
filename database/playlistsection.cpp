#include "database/playlistsection.h"

#include "database/clsITunesDB.h"
#include "database/recordbuilders.h"
#include "platform/binaryfile.h"

#include <QtEndian>

namespace {

quint32 u32At(const QByteArray &bytes, qint64 offset)
{
    return offset + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + offset) : 0;
}

bool tagAt(const QByteArray &bytes, qint64 offset, const char tag[4])
{
    return offset + 4 <= bytes.size() && platform::sameTag(bytes.constData() + offset, tag);
}

// The length of the chunk at `offset`, or 0 when it is not a sane one (so the caller stops).
qint64 chunkLength(const QByteArray &bytes, qint64 offset)
{
    const qint64 length = u32At(bytes, offset + kRecordTotalLengthAt);
    return length >= 12 && offset + length <= bytes.size() ? length : 0;
}

}  // namespace

QByteArray withoutItemsOfSongs(const QByteArray &playlistRecord, const QSet<quint32> &songIDs)
{
    if (!tagAt(playlistRecord, 0, "mhyp"))
        return playlistRecord;
    qint64 at = u32At(playlistRecord, 4);
    for (qint64 length; tagAt(playlistRecord, at, "mhod") && (length = chunkLength(playlistRecord, at)) > 0;)
        at += length;

    QByteArray result = playlistRecord.left(at);
    quint32 removedItems = 0;
    while (tagAt(playlistRecord, at, "mhip")) {
        const qint64 itemStart = at;
        const qint64 itemLength = chunkLength(playlistRecord, at);
        if (itemLength == 0)
            break;
        const quint32 stringCount = u32At(playlistRecord, at + 12);
        const quint32 songID = u32At(playlistRecord, at + kPlaylistItemSongIDAt);
        at += itemLength;
        // Items that do not count their string records in their own length are followed by them.
        for (quint32 s = 0; s < stringCount && tagAt(playlistRecord, at, "mhod"); ++s) {
            const qint64 length = chunkLength(playlistRecord, at);
            if (length == 0)
                break;
            at += length;
        }
        if (songIDs.contains(songID))
            ++removedItems;
        else
            result += playlistRecord.mid(itemStart, at - itemStart);
    }
    result += playlistRecord.mid(at);
    if (removedItems > 0) {
        qToLittleEndian<quint32>(static_cast<quint32>(result.size()), result.data() + kRecordTotalLengthAt);
        qToLittleEndian<quint32>(u32At(playlistRecord, kPlaylistItemCountAt) - removedItems,
                                 result.data() + kPlaylistItemCountAt);
    }
    return result;
}

QByteArray clsITunesDB::buildPlaylistSection(qint32 sectionType) const
{
    // A library's playlists hold a hundred thousand items and more: each is stamped from one
    // template (the item and its position record) into a section sized beforehand, and the
    // lengths and counts are filled in once their records are complete.
    const QByteArray itemTemplate = buildPlaylistItem(0) + buildStringRecord(QString(), 0, kPositionType);
    constexpr qsizetype kItemPositionAt = kPlaylistItemLength + kStringRecordPositionAt;

    qsizetype size = kSectionHeaderLength + kPlaylistListHeaderLength;
    for (size_t slot = 0; slot < m_playlistTable.size(); ++slot) {
        const clsPlaylist &playlist = m_playlistTable[slot];
        if (slot == 1)
            continue;
        // A header, the title twice, the items.
        size += playlist.useDataBuffer ? playlist.dataBuffer.size()
                                       : kPlaylistHeaderLength + 2 * (kStringTextStart + 2 * playlist.Title.size())
                                             + playlist.songs.size() * itemTemplate.size();
    }
    QByteArray section;
    section.reserve(size + 8);
    section += buildSectionHeader(0, sectionType);
    section += buildPlaylistListHeader(static_cast<qint64>(m_playlistTable.size()) - 1);
    const auto put32 = [&section](qsizetype at, qint64 value) {
        qToLittleEndian<quint32>(static_cast<quint32>(value), section.data() + at);
    };

    for (size_t slot = 0; slot < m_playlistTable.size(); ++slot) {
        if (slot == 1)  // the On-The-Go list lives in its own file
            continue;
        const clsPlaylist &playlist = m_playlistTable[slot];
        if (playlist.useDataBuffer) {
            section += playlist.dataBuffer;
            continue;
        }
        const qsizetype recordStart = section.size();
        section += buildPlaylistHeader(0, static_cast<qint32>(slot), 0, 2, slot == 0);
        const QByteArray title = buildStringRecord(slot == 0 ? QStringLiteral("IPOD") : playlist.Title, 1, 1);
        section += title;
        section += title;
        qint64 items = 0;
        for (qsizetype i = 0; i < playlist.songs.size(); ++i) {
            const qint32 index = playlist.songs[i];
            const quint32 songID = index >= 0 && static_cast<size_t>(index) < m_songTable.size()
                                      ? m_songTable[static_cast<size_t>(index)].ID
                                      : 0;
            if (songID == 0)  // a song being removed; its position stays counted
                continue;
            const qsizetype itemStart = section.size();
            section += itemTemplate;
            put32(itemStart + kPlaylistItemSongIDAt, songID);
            put32(itemStart + kItemPositionAt, i + 1);
            ++items;
        }
        put32(recordStart + kRecordTotalLengthAt, section.size() - recordStart);
        put32(recordStart + kPlaylistItemCountAt, items);
    }
    put32(kRecordTotalLengthAt, section.size());
    return section;
}
