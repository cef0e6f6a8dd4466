// The libgpod peer: what it writes comes back whole, and its files have the layout that
// gpodpeer.h describes (other tests rely on that layout).

#include "tests/support/testutil.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QtEndian>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Reads the little-endian 32-bit value that starts at the given byte offset of the database file.
quint32 at32(const QByteArray &bytes, int offset) { return qFromLittleEndian<quint32>(bytes.constData() + offset); }

TEST(GpodPeer, VariedDatabaseSurvivesAWriteAndARead)
{
    testutil::TempIPod ipod;
    // Playlists of the made database name songs by index into its song list; writeDatabase
    // rewrites written in place.
    gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(60, 7);
    // A copy taken before writing keeps the indexes, so each one can be matched with the id it
    // became.
    const QList<gpodpeer::PeerPlaylist> asIndexes = written.playlists;
    QString error;
    // The list in braces is the on-the-go playlist as song indexes; the end of the test expects
    // the ids of songs 3, 0, 3 and 59 in that order.
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), written, {3, 0, 3, 59}, &error)) << error.toStdString();

    // Indexes became the ids libgpod gave.
    for (int p = 0; p < asIndexes.size(); ++p) {
        ASSERT_EQ(written.playlists.at(p).songIds.size(), asIndexes.at(p).songIds.size());
        for (int i = 0; i < asIndexes.at(p).songIds.size(); ++i)
            EXPECT_EQ(written.playlists.at(p).songIds.at(i), written.songs.at(asIndexes.at(p).songIds.at(i)).id);
    }

    // Everything written, including libgpod's ids, must read back unchanged and in the same order.
    const std::optional<gpodpeer::PeerDatabase> read = gpodpeer::readDatabase(ipod.root(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->songs.size(), written.songs.size());
    for (int i = 0; i < written.songs.size(); ++i) {
        SCOPED_TRACE(i);
        const gpodpeer::PeerSong &want = written.songs.at(i);
        const gpodpeer::PeerSong &got = read->songs.at(i);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.artist, want.artist);
        EXPECT_EQ(got.album, want.album);
        EXPECT_EQ(got.genre, want.genre);
        EXPECT_EQ(got.comment, want.comment);
        EXPECT_EQ(got.filetype, want.filetype);
        EXPECT_EQ(got.ipodPath, want.ipodPath);
        EXPECT_EQ(got.sizeBytes, want.sizeBytes);
        EXPECT_EQ(got.lengthMs, want.lengthMs);
        EXPECT_EQ(got.trackNr, want.trackNr);
        EXPECT_EQ(got.rating, want.rating);
        EXPECT_EQ(got.bitrate, want.bitrate);
    }

    // libgpod adds a master playlist ahead of the written ones, and it holds every song.
    ASSERT_EQ(read->playlists.size(), written.playlists.size() + 1);
    EXPECT_TRUE(read->playlists.at(0).master);
    EXPECT_EQ(read->playlists.at(0).songIds.size(), written.songs.size());
    for (int p = 0; p < written.playlists.size(); ++p) {
        SCOPED_TRACE(p);
        const gpodpeer::PeerPlaylist &got = read->playlists.at(p + 1);
        EXPECT_EQ(got.name, written.playlists.at(p).name);
        EXPECT_EQ(got.podcast, written.playlists.at(p).podcast);
        QList<quint32> want = written.playlists.at(p).songIds;
        QList<quint32> have = got.songIds;
        // Sorting both sides gives up only the order; the count and any duplicate ids must still
        // match.
        if (got.podcast) {
            // libgpod reads the podcast playlist back from the type-3 section, grouped by album.
            std::sort(want.begin(), want.end());
            std::sort(have.begin(), have.end());
        }
        EXPECT_EQ(have, want);
    }

    const auto onTheGo = gpodpeer::readOnTheGo(ipod.root(), &error);
    ASSERT_TRUE(onTheGo) << error.toStdString();
    EXPECT_EQ(*onTheGo, (QList<quint32>{written.songs.at(3).id, written.songs.at(0).id, written.songs.at(3).id,
                                        written.songs.at(59).id}));
}

TEST(GpodPeer, VariedDatabaseHasTheCasesTestsNeed)
{
    // The same arguments must give the same database, compared through one title and one size.
    const gpodpeer::PeerDatabase db = gpodpeer::makeVariedDatabase(200, 1);
    const gpodpeer::PeerDatabase again = gpodpeer::makeVariedDatabase(200, 1);
    EXPECT_EQ(db.songs.at(123).title, again.songs.at(123).title);
    EXPECT_EQ(db.songs.at(123).sizeBytes, again.songs.at(123).sizeBytes);

    QSet<QString> paths;
    QSet<QString> folders;
    QSet<quint32> ratings;
    bool nonLatin = false, emoji = false, emptyTitle = false, longTitle = false;
    for (const gpodpeer::PeerSong &song : db.songs) {
        // Paths are lowercased before counting, so two locations that differ only in case count as
        // a repeat.
        paths.insert(song.ipodPath.toLower());
        // Field 3 of the colon-separated iPod path is the folder that the song is counted under;
        // 20 different ones are expected.
        folders.insert(song.ipodPath.section(QLatin1Char(':'), 3, 3));
        ratings.insert(song.rating);
        for (const QString &text : {song.title, song.artist, song.album}) {
            // Any title, artist or album holding either of these two non-Latin characters counts
            // for the non-Latin case.
            nonLatin |= text.contains(QChar(0x65e5)) || text.contains(QChar(0x5742));
            emoji |= text.contains(QStringLiteral("🚗")) || text.contains(QStringLiteral("🎤"));
        }
        emptyTitle |= song.title.isEmpty();
        // A title longer than 200 UTF-16 units counts as the long case.
        longTitle |= song.title.size() > 200;
    }
    EXPECT_EQ(paths.size(), db.songs.size()) << "locations must not repeat";
    EXPECT_EQ(folders.size(), 20);
    // Ratings must take exactly the six steps of 20 from 0 to 100, none missing and no others.
    EXPECT_EQ(ratings, (QSet<quint32>{0, 20, 40, 60, 80, 100}));
    EXPECT_TRUE(nonLatin && emoji && emptyTitle && longTitle);

    bool twice = false, empty = false, podcasts = false;
    for (const gpodpeer::PeerPlaylist &playlist : db.playlists) {
        // A playlist that names some id twice has fewer distinct ids than entries.
        twice |= QSet<quint32>(playlist.songIds.begin(), playlist.songIds.end()).size() < playlist.songIds.size();
        empty |= playlist.songIds.isEmpty();
        podcasts |= playlist.podcast && playlist.name == QStringLiteral("Podcasts");
    }
    EXPECT_TRUE(twice && empty && podcasts);
}

// The facts gpodpeer.h states about libgpod's files.
TEST(GpodPeer, WritesTheCurrentLayout)
{
    testutil::TempIPod ipod;
    gpodpeer::PeerDatabase db = gpodpeer::makeVariedDatabase(5, 3);
    // A three-character non-Latin title, so the length and bytes of its UTF-16LE string record can
    // be checked below.
    db.songs[0].title = QStringLiteral("日本語");
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), db, {}, &error)) << error.toStdString();
    const QByteArray bytes = ipod.readDatabase();

    EXPECT_EQ(bytes.left(4), QByteArray("mhbd"));
    // libgpod writes a 244-byte database header, version 0x30, eight sections, and hashing scheme
    // 0 in the 16-bit field at 0x30.
    EXPECT_EQ(at32(bytes, 4), 244u);
    EXPECT_EQ(at32(bytes, 8), static_cast<quint32>(bytes.size()));
    EXPECT_EQ(at32(bytes, 16), 0x30u);
    EXPECT_EQ(at32(bytes, 20), 8u);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 0x30), 0);
    EXPECT_EQ(at32(bytes, 0x70), 0u);

    QList<quint32> types;
    // Sections follow the header one after another, each stepped over by its total length at byte
    // 8.
    for (int offset = 244; offset < bytes.size(); offset += static_cast<int>(at32(bytes, offset + 8))) {
        ASSERT_EQ(bytes.mid(offset, 4), QByteArray("mhsd"));
        types.append(at32(bytes, offset + 12));
    }
    EXPECT_EQ(types, (QList<quint32>{1, 3, 2, 4, 8, 6, 10, 5}));

    // The first song follows the 244-byte database header, the 96-byte section header and the
    // 92-byte song list header, at 432.
    const int song = 244 + 96 + 92;
    EXPECT_EQ(bytes.mid(song, 4), QByteArray("mhit"));
    // Song headers are 584 bytes long, and the song's id sits at byte 16.
    EXPECT_EQ(at32(bytes, song + 4), 584u);
    EXPECT_EQ(at32(bytes, song + 16), db.songs.at(0).id);
    // The title string record comes right after the song header, with type 1 at byte 12, encoding
    // at byte 24, byte length at byte 28, and its text from byte 40.
    const int title = song + 584;
    EXPECT_EQ(at32(bytes, title + 12), 1u);
    EXPECT_EQ(at32(bytes, title + 24), 1u);  // UTF-16LE
    // Three UTF-16 characters take six bytes.
    EXPECT_EQ(at32(bytes, title + 28), 6u);
    EXPECT_EQ(bytes.mid(title + 40, 6), QByteArray::fromHex("e5652c679e8a"));
}

}  // namespace
