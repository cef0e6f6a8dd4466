/*
 * Checks the layout of a binary database: an mhbd header, then mhsd sections, each holding a list
 * of song records or of playlists, with little-endian 32-bit lengths throughout. layoutProblems
 * walks the header, sections, songs and playlists and reports each stated count or length that
 * does not match what is actually there. playlistsOf parses playlist and item records, and the
 * playlist check uses it. peerDisagreements compares a loaded database object with what libgpod
 * reads from the same folder. Reads through u32 give 0 outside the data, and lengthWithin rejects
 * any chunk that overruns its container, so each walk stops at the first bad record.
 */
#include "tests/support/dbcheck.h"

#include "database/clsITunesDB.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QtEndian>

#include <algorithm>

namespace dbcheck {

namespace {

// Bounds are checked first, so a negative or too-late offset gives false instead of a short
// compare.
bool tagAt(const QByteArray &bytes, qint64 at, const char *tag)
{
    return at >= 0 && at + 4 <= bytes.size() && bytes.mid(at, 4) == QByteArray(tag, 4);
}

// A chunk's total length at byte 8, or 0 when it would not fit in [at, end).
qint64 lengthWithin(const QByteArray &bytes, qint64 at, qint64 end)
{
    // The 12 bytes cover the tag, the header length at 4 and the total length at 8. For example,
    // at 100 with end 400: a stated 64 gives 64, a stated 350 gives 0 because 450 passes the end,
    // and a stated 8 gives 0.
    if (at + 12 > end)
        return 0;
    const qint64 length = u32(bytes, at + 8);
    return length >= 12 && at + length <= end ? length : 0;
}

void checkSongs(const QByteArray &db, const Section &section, QStringList &problems)
{
    // The song list sits right after the section's own header, whose length is at offset 4.
    const qint64 end = section.offset + section.length;
    const qint64 list = section.offset + u32(db, section.offset + 4);
    if (!tagAt(db, list, "mhlt")) {
        problems << QStringLiteral("no song list at %1").arg(list);
        return;
    }
    const quint32 stated = u32(db, list + 8);
    quint32 records = 0;
    // Song records start after the list header; the walk stops at the section's end or at the
    // first chunk not tagged mhit, and anything left over is reported below.
    qint64 at = list + u32(db, list + 4);
    while (at < end && tagAt(db, at, "mhit")) {
        const qint64 length = lengthWithin(db, at, end);
        if (length == 0) {
            problems << QStringLiteral("song record at %1 runs past its section").arg(at);
            return;
        }
        quint32 strings = 0;
        qint64 s = at + u32(db, at + 4);
        // Counts the string records inside the song's stated length; s reaches the song's end only
        // when they fill it exactly.
        for (qint64 n; s < at + length && tagAt(db, s, "mhod") && (n = lengthWithin(db, s, at + length)) > 0; s += n)
            ++strings;
        if (s != at + length)
            problems << QStringLiteral("song record at %1: its string records end at %2, not at %3").arg(at).arg(s).arg(at + length);
        // The string-record count stored in byte 12 of the song record is compared with the number
        // of records found.
        if (strings != quint8(db[at + 12]))
            problems << QStringLiteral("song record at %1 says %2 string records, holds %3").arg(at).arg(quint8(db[at + 12])).arg(strings);
        ++records;
        at += length;
    }
    if (records != stated)
        problems << QStringLiteral("the song list says %1 songs, holds %2").arg(stated).arg(records);
    if (at != end)
        problems << QStringLiteral("the song section holds more than songs: %1 bytes").arg(end - at);
}

void checkPlaylists(const QByteArray &db, const Section &section, QStringList &problems)
{
    const qint64 list = section.offset + u32(db, section.offset + 4);
    if (!tagAt(db, list, "mhlp")) {
        problems << QStringLiteral("no playlist list at %1").arg(list);
        return;
    }
    // The parsing is shared; this function only compares its result with the stated counts and
    // positions.
    const QList<Playlist> playlists = playlistsOf(db, section);
    if (quint32(playlists.size()) != u32(db, list + 8))
        problems << QStringLiteral("section %1 says %2 playlists, holds %3").arg(section.type).arg(u32(db, list + 8)).arg(playlists.size());
    qint64 at = list + u32(db, list + 4);
    // Each playlist must begin where the previous one ended, and the first right after the list
    // header, so gaps and overlaps show up.
    for (const Playlist &playlist : playlists) {
        if (playlist.offset != at)
            problems << QStringLiteral("a playlist starts at %1, expected %2").arg(playlist.offset).arg(at);
        if (playlist.itemCount != quint32(playlist.items.size()))
            problems << QStringLiteral("playlist at %1 says %2 items, holds %3").arg(playlist.offset).arg(playlist.itemCount).arg(playlist.items.size());
        if (playlist.stringCount != quint32(playlist.strings.size()))
            problems << QStringLiteral("playlist at %1 says %2 string records, holds %3").arg(playlist.offset).arg(playlist.stringCount).arg(playlist.strings.size());
        at = playlist.offset + playlist.length;
    }
    if (at != section.offset + section.length)
        problems << QStringLiteral("section %1's playlists end at %2, the section at %3").arg(section.type).arg(at).arg(section.offset + section.length);
}

}  // namespace

quint32 u32(const QByteArray &bytes, qint64 at)
{
    // Gives 0 for any read that would leave the data, so header fields of a short file read as 0.
    return at >= 0 && at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

QList<Section> sectionsOf(const QByteArray &db)
{
    QList<Section> sections;
    // The header's own length, at offset 4, is where the first section starts; a section that
    // overruns the file ends the walk.
    qint64 at = u32(db, 4);
    while (tagAt(db, at, "mhsd")) {
        const qint64 length = lengthWithin(db, at, db.size());
        if (length == 0)
            break;
        // The section type is the 32-bit field at offset 12 of the section header.
        sections.append({qint32(u32(db, at + 12)), at, length});
        at += length;
    }
    return sections;
}

QStringList layoutProblems(const QByteArray &db)
{
    QStringList problems;
    // Without the header tag, nothing else is checked.
    if (!tagAt(db, 0, "mhbd"))
        return {QStringLiteral("no database header")};
    if (u32(db, 8) != quint32(db.size()))
        problems << QStringLiteral("the header says %1 bytes, the file has %2").arg(u32(db, 8)).arg(db.size());
    const QList<Section> sections = sectionsOf(db);
    // With no sections, the data should end where the header ends.
    const qint64 end = sections.isEmpty() ? u32(db, 4) : sections.last().offset + sections.last().length;
    if (end != db.size())
        problems << QStringLiteral("the sections end at %1, the file at %2").arg(end).arg(db.size());
    if (u32(db, 20) != quint32(sections.size()))
        problems << QStringLiteral("the header says %1 sections, the file has %2").arg(u32(db, 20)).arg(sections.size());
    // Only types 1, 2 and 3 are examined further; any other section is counted but not looked
    // into.
    for (const Section &section : sections) {
        if (section.type == 1)
            checkSongs(db, section, problems);
        else if (section.type == 2 || section.type == 3)
            checkPlaylists(db, section, problems);
    }
    return problems;
}

QList<Playlist> playlistsOf(const QByteArray &db, const Section &section)
{
    QList<Playlist> playlists;
    const qint64 sectionEnd = section.offset + section.length;
    const qint64 list = section.offset + u32(db, section.offset + 4);
    // The loop ends at the first chunk that is not a playlist or that overruns the section.
    for (qint64 at = list + u32(db, list + 4); tagAt(db, at, "mhyp");) {
        const qint64 length = lengthWithin(db, at, sectionEnd);
        if (length == 0)
            break;
        Playlist playlist;
        playlist.offset = at;
        playlist.length = quint32(length);
        playlist.stringCount = u32(db, at + 12);
        playlist.itemCount = u32(db, at + 16);
        playlist.masterFlag = u32(db, at + 20);
        playlist.playlistID = qFromLittleEndian<quint64>(db.constData() + at + 28);
        const qint64 end = at + length;
        qint64 p = at + u32(db, at + 4);
        // A playlist's string records come first; the first chunk that is not mhod, or that
        // overruns, starts the items.
        for (qint64 n; tagAt(db, p, "mhod") && (n = lengthWithin(db, p, end)) > 0; p += n)
            playlist.strings.append(db.mid(p, n));
        while (tagAt(db, p, "mhip")) {
            Item item;
            item.offset = p;
            item.ownLength = u32(db, p + 8);
            item.songID = u32(db, p + 24);
            const qint64 itemHeader = u32(db, p + 4);
            // An item shorter than its own header, or one that runs past its playlist, stops the
            // item walk.
            if (item.ownLength < itemHeader || p + item.ownLength > end)
                break;
            // An item either counts its string records in its own length or is followed by them.
            qint64 s = p + itemHeader;
            qint64 stringsEnd = p + item.ownLength;
            // When an item's length equals its header, its string records follow it: up to the
            // count at offset 12 are taken, and the next item starts after them. For example, a
            // 76-byte header followed by two 44-byte strings makes the strings run from p+76 to
            // p+164.
            if (item.ownLength == itemHeader) {
                stringsEnd = s;
                for (quint32 k = 0, n; k < u32(db, p + 12) && tagAt(db, stringsEnd, "mhod")
                                        && (n = quint32(lengthWithin(db, stringsEnd, end))) > 0;
                     ++k)
                    stringsEnd += n;
            }
            for (qint64 n; s < stringsEnd && tagAt(db, s, "mhod") && (n = lengthWithin(db, s, stringsEnd)) > 0; s += n) {
                // The field at 24 of a type-100 string record gives the position; only the first
                // such record sets it, while position is still negative.
                if (quint8(db[s + 12]) == 100 && item.position < 0)
                    item.position = u32(db, s + 24);
            }
            playlist.items.append(item);
            p = stringsEnd;
        }
        playlists.append(playlist);
        at = end;
    }
    return playlists;
}

QString stringText(const QByteArray &record)
{
    // The byte length at offset 28 is capped at the bytes after the 40-byte header, then halved
    // for UTF-16: length 10 in a 46-byte record gives min(10, 6) / 2 = 3 characters.
    const qint64 count = std::min<qint64>(u32(record, 28), record.size() - 40) / 2;
    QString text;
    for (qint64 i = 0; i < count; ++i)
        text.append(QChar(qFromLittleEndian<quint16>(record.constData() + 40 + 2 * i)));
    return text;
}

QStringList peerDisagreements(clsITunesDB &db, const QString &root)
{
    QString error;
    const auto peer = gpodpeer::readDatabase(root, &error);
    if (!peer)
        return {QStringLiteral("libgpod cannot read the database: ") + error};
    QStringList problems;
    const auto idsOf = [&db](const QList<qint32> &indices) {
        QList<quint32> ids;
        for (qint32 index : indices)
            ids.append(quint32(db.getSong(index).ID));
        return ids;
    };
    // A song-count mismatch ends the comparison, because the songs below are paired by index.
    if (peer->songs.size() != db.nbrIPodSongs)
        return {QStringLiteral("libgpod sees %1 songs, we %2").arg(peer->songs.size()).arg(db.nbrIPodSongs)};
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        const clsSong &song = db.getSong(i);
        const gpodpeer::PeerSong &seen = peer->songs[i];
        // Paths are compared after libgpod's colon separators are turned into backslashes.
        if (seen.id != quint32(song.ID) || seen.title != song.Title
            || QString(seen.ipodPath).replace(QLatin1Char(':'), QLatin1Char('\\')) != song.filename)
            problems << QStringLiteral("song %1: libgpod sees %2 \"%3\" %4").arg(i).arg(seen.id).arg(seen.title, seen.ipodPath);
    }
    QList<gpodpeer::PeerPlaylist> own;
    for (const gpodpeer::PeerPlaylist &playlist : peer->playlists) {
        // The master playlist is compared in order with playlist 0; the other playlists are
        // collected in libgpod's order.
        if (!playlist.master)
            own.append(playlist);
        else if (playlist.songIds != idsOf(db.getPlaylist(0).songs))
            problems << QStringLiteral("the master playlist differs");
    }
    // The count must exceed libgpod's non-master count by two; the comparison below pairs
    // playlists by position, starting at index 2.
    if (own.size() + 2 != db.nbrIPodPlaylists)
        return problems << QStringLiteral("libgpod sees %1 playlists besides the master, we %2").arg(own.size()).arg(db.nbrIPodPlaylists - 2);
    for (qsizetype k = 0; k < own.size(); ++k) {
        const clsPlaylist &playlist = db.getPlaylist(qint32(k + 2));
        QList<quint32> expected = idsOf(playlist.songs);
        QList<quint32> seen = own[k].songIds;
        // Both lists are sorted, so order within a playlist does not matter, only which songs it
        // holds and how many times.
        std::sort(expected.begin(), expected.end());
        std::sort(seen.begin(), seen.end());
        if (own[k].name != playlist.Title || seen != expected)
            problems << QStringLiteral("playlist \"%1\" differs from libgpod's \"%2\"").arg(playlist.Title, own[k].name);
    }
    return problems;
}

}  // namespace dbcheck
