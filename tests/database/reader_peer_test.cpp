// Databases written by libgpod, an independent writer, read exactly as libgpod itself reads them.
#include "common/rounding.h"
#include "database/clsITunesDB.h"
#include "tests/support/testutil.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Ratings, lengths and sizes are compared after the reader's own half-even rounding. For example,
// a libgpod rating of 60 gives 3, and 1500 ms gives 2 s. Paths are compared after each ":" becomes
// "\".
void expectSameAsPeer(clsITunesDB &db, const gpodpeer::PeerDatabase &peer)
{
    ASSERT_EQ(db.nbrIPodSongs, peer.songs.size());
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        SCOPED_TRACE(i);
        const clsSong &song = db.getSong(i);
        const gpodpeer::PeerSong &expected = peer.songs[i];
        EXPECT_EQ(quint32(song.ID), expected.id);
        EXPECT_EQ(song.Title, expected.title);
        EXPECT_EQ(song.Artist, expected.artist);
        EXPECT_EQ(song.Album, expected.album);
        EXPECT_EQ(song.Genre, expected.genre);
        EXPECT_EQ(song.Comment, expected.comment);
        EXPECT_EQ(song.fileType, expected.filetype);
        EXPECT_EQ(song.filename, QString(expected.ipodPath).replace(QLatin1Char(':'), QLatin1Char('\\')));
        EXPECT_EQ(song.rating, qint16(roundHalfEven(expected.rating / 20.0)));
        EXPECT_EQ(song.length, qint32(roundHalfEven(expected.lengthMs / 1000.0)));
        EXPECT_EQ(song.filesize, qint64(expected.sizeBytes));
        // Megabytes are the byte size divided by 1048576, rounded half-even to one decimal.
        EXPECT_FLOAT_EQ(songMegabytes(song.filesize), float(roundHalfEvenOneDecimal(expected.sizeBytes / 1048576.0)));
        EXPECT_EQ(song.trackNbr, expected.trackNr);
    }

    // libgpod's master playlists are skipped. The reader keeps its own master and On-The-Go list
    // at indices 0 and 1, hence the count of own + 2 and the index k + 2.
    QList<gpodpeer::PeerPlaylist> own;
    for (const gpodpeer::PeerPlaylist &playlist : peer.playlists) {
        if (!playlist.master)
            own.append(playlist);
    }
    ASSERT_EQ(db.nbrIPodPlaylists, own.size() + 2);
    for (qsizetype k = 0; k < own.size(); ++k) {
        const clsPlaylist &playlist = db.getPlaylist(qint32(k + 2));
        SCOPED_TRACE(own[k].name.toStdString());
        EXPECT_EQ(playlist.Title, own[k].name);
        // Only a playlist named "Podcasts", in any letter case, keeps its raw bytes.
        EXPECT_EQ(playlist.useDataBuffer, own[k].name.compare(QLatin1String("Podcasts"), Qt::CaseInsensitive) == 0);
        QList<quint32> ids;
        for (qint32 index : playlist.songs)
            ids.append(quint32(db.getSong(index).ID));
        QList<quint32> expected = own[k].songIds;
        // Only the order differs for podcasts, so both id lists are sorted before comparing.
        if (own[k].podcast) {
            // libgpod lists podcasts from their own section, grouped by album: the same songs.
            std::sort(ids.begin(), ids.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(ids, expected);
    }
}

}  // namespace

class ReaderPeer : public ::testing::TestWithParam<int> {};

// Run for 0, 1 and 357 songs. The database is written by libgpod and read back by both libgpod and
// clsITunesDB.
TEST_P(ReaderPeer, readsWhatLibgpodWrote)
{
    const int songCount = GetParam();
    testutil::TempIPod ipod;
    gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(songCount, 7);
    QList<quint32> onTheGo;
    // Holds the last song, the first song and an index five past the end, which the reader must
    // drop.
    if (songCount > 0)
        onTheGo = {quint32(songCount - 1), 0, quint32(songCount + 5)};
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), written, onTheGo, &error)) << error.toStdString();
    const auto peer = gpodpeer::readDatabase(ipod.databasePath(), &error);
    ASSERT_TRUE(peer) << error.toStdString();

    clsITunesDB db(ipod.root());
    db.parseDBFile();
    EXPECT_TRUE(db.isUpdateAllowed()) << db.updateDisallowedReason().toStdString();
    // A database written by libgpod is expected to report version 0x30.
    EXPECT_EQ(db.dbVersion(), 0x30);
    expectSameAsPeer(db, *peer);

    // The On-The-Go list names the songs libgpod names, an entry past the songs left out.
    QList<quint32> ids;
    for (qint32 index : db.getPlaylist(1).songs)
        ids.append(quint32(db.getSong(index).ID));
    if (songCount > 0)
        EXPECT_EQ(ids, (QList<quint32>{peer->songs.last().id, peer->songs.first().id}));
    else
        EXPECT_TRUE(ids.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SongCounts, ReaderPeer, ::testing::Values(0, 1, 357));
