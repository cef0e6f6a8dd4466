// The fixture builder must lay out real files: libgpod, an independent reader, reads back what it
// built, and a small chunk walker checks the lengths libgpod is lenient about.

#include "tests/support/testutil.h"
#include "tools/dbbuilder/dbbuilder.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace dbbuilder;

namespace {

// Reads the little-endian 32-bit value that starts at the given byte offset; every length, count,
// type and version field checked below is read this way.
quint32 at32(const QByteArray &bytes, int offset) { return qFromLittleEndian<quint32>(bytes.constData() + offset); }
// The four ASCII bytes that open each chunk, such as mhbd, mhsd, mhit or mhod.
QByteArray tagAt(const QByteArray &bytes, int offset) { return bytes.mid(offset, 4); }

// Four songs, each carrying one awkward case: non-Latin and emoji text in UTF-16, UTF-8 strings
// with no album, a 600-character title ("Long " times 120), extra string records of types 12 and
// 15, and a rating byte of 100.
QList<BuiltSong> variedSongs()
{
    QList<BuiltSong> songs = {sampleSong(7), sampleSong(12), sampleSong(40), sampleSong(3)};
    songs[0].title = QStringLiteral("日本語の歌 🎵");
    songs[0].artist = QStringLiteral("Mötley Crüe");
    songs[0].comment = QStringLiteral("Été");
    songs[1].utf8Strings = true;
    songs[1].title = QStringLiteral("Ünïcödé über UTF-8 🎶");
    // The round trip below compares this null album with what the reader gives back, so a song
    // without an album string record must read back as an empty album.
    songs[1].album = QString();  // no string record
    songs[2].title = QStringLiteral("Long ").repeated(120);
    songs[2].extraStrings = {{12, QStringLiteral("A Composer")}, {15, QStringLiteral("http://example.org/feed")}};
    songs[3].ratingByte = 100;
    return songs;
}

// Song ids here are the numbers passed to sampleSong in variedSongs, as the master playlist check
// {7, 12, 40, 3} shows; the first playlist names id 40 twice, and that duplicate must survive.
QList<BuiltPlaylist> variedPlaylists()
{
    BuiltPlaylist twice;
    twice.title = QStringLiteral("Twice – Été");
    twice.songIds = {40, 7, 40};
    BuiltPlaylist empty;
    empty.title = QStringLiteral("Empty");
    BuiltPlaylist podcasts;
    podcasts.title = QStringLiteral("Podcasts");
    podcasts.podcast = true;
    podcasts.songIds = {12};
    return {twice, empty, podcasts};
}

// The name becomes the suffix of each instantiated test; a nonzero length overrides the header
// length that the layout would otherwise give the database or song records.
struct RoundTripCase {
    const char *name;
    Layout layout;
    int databaseHeaderLength;
    int songHeaderLength;
};

class DbBuilderThroughLibgpod : public ::testing::TestWithParam<RoundTripCase> {};

// Builds the varied songs and playlists into a database file, writes it into a temporary iPod, and
// checks that libgpod reads back every field in the same order.
TEST_P(DbBuilderThroughLibgpod, LibgpodReadsTheSameSongsStringsAndPlaylists)
{
    const RoundTripCase &c = GetParam();
    BuildOptions options;
    options.databaseHeaderLength = c.databaseHeaderLength;
    options.songHeaderLength = c.songHeaderLength;
    const QList<BuiltSong> songs = variedSongs();
    const QList<BuiltPlaylist> playlists = variedPlaylists();

    testutil::TempIPod ipod;
    ipod.writeDatabase(buildDatabase(songs, playlists, c.layout, options));
    QString error;
    const std::optional<gpodpeer::PeerDatabase> read = gpodpeer::readDatabase(ipod.databasePath(), &error);
    ASSERT_TRUE(read) << error.toStdString();

    // Songs must come back in the order they were built, so song i is compared with built song i.
    ASSERT_EQ(read->songs.size(), songs.size());
    for (int i = 0; i < songs.size(); ++i) {
        SCOPED_TRACE(i);
        const BuiltSong &want = songs.at(i);
        const gpodpeer::PeerSong &got = read->songs.at(i);
        EXPECT_EQ(got.id, static_cast<quint32>(want.id));
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.artist, want.artist);
        EXPECT_EQ(got.album, want.album);
        EXPECT_EQ(got.genre, want.genre);
        EXPECT_EQ(got.comment, want.comment);
        EXPECT_EQ(got.filetype, want.filetype);
        EXPECT_EQ(got.ipodPath, want.location);
        EXPECT_EQ(got.sizeBytes, want.sizeBytes);
        EXPECT_EQ(got.lengthMs, static_cast<qint32>(want.lengthMs));
        EXPECT_EQ(got.trackNr, static_cast<qint32>(want.trackNbr));
        EXPECT_EQ(got.rating, want.ratingByte);
        EXPECT_EQ(got.bitrate, static_cast<qint32>(want.bitrate));
    }

    // The builder puts a master playlist ahead of the given ones: libgpod sees it first, named
    // iPod and holding every song in built order, so built playlist i is read playlist i + 1.
    ASSERT_EQ(read->playlists.size(), playlists.size() + 1);
    const gpodpeer::PeerPlaylist &master = read->playlists.at(0);
    EXPECT_TRUE(master.master);
    EXPECT_EQ(master.name, QStringLiteral("iPod"));
    EXPECT_EQ(master.songIds, (QList<quint32>{7, 12, 40, 3}));
    for (int i = 0; i < playlists.size(); ++i) {
        SCOPED_TRACE(i);
        const gpodpeer::PeerPlaylist &got = read->playlists.at(i + 1);
        EXPECT_EQ(got.name, playlists.at(i).title);
        EXPECT_FALSE(got.master);
        EXPECT_EQ(got.podcast, playlists.at(i).podcast);
        // Built playlists hold signed ids and the reader gives unsigned ones, so the expected list
        // is converted before comparing; order and duplicates must match exactly.
        QList<quint32> wantIds;
        for (qint32 id : playlists.at(i).songIds)
            wantIds.append(static_cast<quint32>(id));
        EXPECT_EQ(got.songIds, wantIds);
    }
}

// Each layout with its own header lengths, plus mixed cases: a 188-byte database header under
// Modern, the 156-byte song header under Modern, and the 584-byte song header under Old13.
INSTANTIATE_TEST_SUITE_P(Layouts, DbBuilderThroughLibgpod,
                         ::testing::Values(RoundTripCase{"Modern", Layout::Modern, 0, 0},
                                           RoundTripCase{"Old13", Layout::Old13, 0, 0},
                                           RoundTripCase{"Old12", Layout::Old12, 0, 0},
                                           RoundTripCase{"Modern188", Layout::Modern, 188, 0},
                                           RoundTripCase{"ModernOldSongHeaders", Layout::Modern, 0, 156},
                                           RoundTripCase{"Old13CurrentSongHeaders", Layout::Old13, 0, 584}),
                         [](const auto &param) { return std::string(param.param.name); });

// Walks every chunk and checks that the lengths add up exactly; returns the section types in order.
QList<int> walkChecked(const QByteArray &db)
{
    QList<int> types;
    // The database chunk opens the file, and its total length at byte 8 must equal the file size.
    EXPECT_EQ(tagAt(db, 0), QByteArray("mhbd"));
    EXPECT_EQ(at32(db, 8), static_cast<quint32>(db.size()));
    // The database header length at byte 4 is where the first section starts.
    int offset = static_cast<int>(at32(db, 4));
    while (offset < db.size()) {
        EXPECT_EQ(tagAt(db, offset), QByteArray("mhsd")) << offset;
        // A section gives its header length at byte 4, its total length at byte 8 and its type at
        // byte 12; its header leads straight to the list chunk, whose child count is at byte 8.
        const int sectionEnd = offset + static_cast<int>(at32(db, offset + 8));
        const int type = static_cast<int>(at32(db, offset + 12));
        types.append(type);
        const int list = offset + static_cast<int>(at32(db, offset + 4));
        const int count = static_cast<int>(at32(db, list + 8));
        int child = list + static_cast<int>(at32(db, list + 4));
        // Only the song, playlist and podcast sections (types 1 to 3) have their records walked;
        // any other section is stepped over by its total length.
        for (int i = 0; i < count && (type == 1 || type == 2 || type == 3); ++i) {
            const QByteArray tag = tagAt(db, child);
            // Each record gives its header length at byte 4, its total length at byte 8 and its
            // string record count at byte 12; its string records follow the header, each advanced
            // by its own total.
            const int end = child + static_cast<int>(at32(db, child + 8));
            int inner = child + static_cast<int>(at32(db, child + 4));
            for (quint32 s = 0; s < at32(db, child + 12); ++s) {
                EXPECT_EQ(tagAt(db, inner), QByteArray("mhod"));
                inner += static_cast<int>(at32(db, inner + 8));
            }
            // Playlist records also give an item count at byte 16, and their items come after the
            // strings; song records have no items.
            if (tag != "mhit") {
                for (quint32 item = 0; item < at32(db, child + 16); ++item)
                    inner += static_cast<int>(at32(db, inner + 8));  // an item's total covers its string record
            }
            // Header, string records and items must add up to exactly the record's stated total,
            // so a length that is too long or too short fails here.
            EXPECT_EQ(inner, end) << "record at " << child;
            child = end;
        }
        // For types above 3, child still points at the list's first record, so only sections that
        // were walked can be checked against their end.
        if (type <= 3) {
            EXPECT_EQ(child, sectionEnd) << "section at " << offset;
        }
        offset = sectionEnd;
    }
    // Sections must fill the file exactly, with nothing left over after the last one.
    EXPECT_EQ(offset, db.size());
    return types;
}

TEST(DbBuilder, LengthsAddUpAndSectionsComeInLayoutOrder)
{
    const QList<BuiltSong> songs = variedSongs();
    const QList<BuiltPlaylist> playlists = variedPlaylists();
    BuildOptions after;
    after.podcastSection = PodcastSection::AfterPlaylists;
    BuildOptions noPlaylists;
    noPlaylists.noPlaylistSection = true;
    // Each case gives the section types in file order, the database header length and the version
    // at byte 16: 104 bytes for both old layouts, 244 bytes for Modern, and AfterPlaylists moves
    // type 3 behind type 2.
    const struct {
        Layout layout;
        BuildOptions options;
        QList<int> types;
        int headerLength;
        quint32 version;
    } cases[] = {
        {Layout::Old12, {}, {1, 2}, 104, 12},
        {Layout::Old13, {}, {1, 3, 2}, 104, 13},
        {Layout::Modern, {}, {1, 3, 2, 4, 8, 6, 10, 5}, 244, 0x30},
        {Layout::Old13, after, {1, 2, 3}, 104, 13},
        {Layout::Old12, noPlaylists, {1}, 104, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.types.size());
        DatabaseMap map;
        const QByteArray db = buildDatabase(songs, playlists, c.layout, c.options, &map);
        EXPECT_EQ(walkChecked(db), c.types);
        // Header length at byte 4, version at byte 16 and section count at byte 20 must agree with
        // the case.
        EXPECT_EQ(at32(db, 4), static_cast<quint32>(c.headerLength));
        EXPECT_EQ(at32(db, 16), c.version);
        EXPECT_EQ(at32(db, 20), static_cast<quint32>(c.types.size()));
        ASSERT_EQ(map.songOffsets.size(), songs.size());
        for (int offset : map.songOffsets)
            EXPECT_EQ(tagAt(db, offset), QByteArray("mhit"));
        // The first song follows the database header, a 96-byte section header and a 92-byte list
        // header: 104 + 96 + 92 = 292 for the old layouts, 244 + 96 + 92 = 432 for Modern.
        EXPECT_EQ(map.songOffsets.first(), c.headerLength + 96 + 92);
        // The song list ends either where the next section begins or at the end of the file, as
        // with Old12 and no playlist section.
        if (map.songListEnd < db.size()) {
            EXPECT_EQ(tagAt(db, map.songListEnd), QByteArray("mhsd"));
        } else {
            EXPECT_EQ(map.songListEnd, db.size());
        }
        // Each mapped section records its type and offset, and the type field at offset + 12 must
        // confirm it.
        EXPECT_EQ(map.sections.size(), c.types.size());
        for (const auto &[type, offset] : map.sections)
            EXPECT_EQ(at32(db, offset + 12), static_cast<quint32>(type));
        // With a playlist section, the map holds the master plus three playlists; index 1 is the
        // playlist naming 40, 7, 40, so it has three items.
        if (c.types.contains(2)) {
            ASSERT_EQ(map.playlistOffsets.size(), playlists.size() + 1);
            for (int offset : map.playlistOffsets)
                EXPECT_EQ(tagAt(db, offset), QByteArray("mhyp"));
            EXPECT_EQ(map.itemOffsets.at(1).size(), 3);
            for (int offset : map.itemOffsets.at(1))
                EXPECT_EQ(tagAt(db, offset), QByteArray("mhip"));
        }
    }
}

TEST(DbBuilder, AwkwardOptionsLandWhereTheyShould)
{
    QList<BuiltSong> songs = {sampleSong(1), sampleSong(2)};
    BuiltPlaylist broken;
    broken.title = QStringLiteral("Broken");
    broken.songIds = {1, 2};
    // Item 1 of this playlist gets a different tag, which is checked below as mhiq where mhip is
    // expected.
    broken.brokenItem = 1;
    BuiltPlaylist otherTitle;
    otherTitle.title = QStringLiteral("Titled by type 8");
    // The title goes into a string record of type 8, as read back at titleRecord + 12.
    otherTitle.titleType = 8;
    BuiltPlaylist untitled;
    // No string records at all, so its string count is zero and its first item follows the header
    // directly.
    untitled.noStrings = true;
    untitled.songIds = {2};

    BuildOptions options;
    // The stated count is written whatever the real number of songs is; two songs are built here.
    options.statedSongCount = 5;
    options.hashingScheme = 1;
    options.masterPlaylistTag = "mhyq";
    DatabaseMap map;
    const QByteArray db = buildDatabase(songs, {broken, otherTitle, untitled}, Layout::Old12, options, &map);

    // 104 + 96 = 200 is where the song list chunk starts, and its count sits 8 bytes in, at 208.
    EXPECT_EQ(at32(db, 208), 5u);  // the song count right behind a 104-byte header
    // The hashing scheme is a 16-bit field at byte 0x30 of the database header.
    EXPECT_EQ(qFromLittleEndian<quint16>(db.constData() + 0x30), 1);
    EXPECT_EQ(tagAt(db, map.playlistOffsets.at(0)), QByteArray("mhyq"));
    EXPECT_EQ(tagAt(db, map.itemOffsets.at(1).at(0)), QByteArray("mhip"));
    EXPECT_EQ(tagAt(db, map.itemOffsets.at(1).at(1)), QByteArray("mhiq"));
    // Old12 playlist headers are 108 bytes long, so the first string record, the title, starts
    // right after.
    const int titleRecord = map.playlistOffsets.at(2) + 108;
    EXPECT_EQ(at32(db, titleRecord + 12), 8u);
    EXPECT_EQ(at32(db, map.playlistOffsets.at(3) + 12), 0u);
    // Playlist 3 has no strings, so its first item sits where a title record would otherwise be.
    EXPECT_EQ(tagAt(db, map.playlistOffsets.at(3) + 108), QByteArray("mhip"));

    // UTF-8 string records say 2 at byte 24 and hold the UTF-8 bytes.
    songs[0].utf8Strings = true;
    songs[0].title = QStringLiteral("Été");
    songs[0].artist = songs[0].album = songs[0].genre = songs[0].filetype = songs[0].location = QString();
    const QByteArray utf8 = buildDatabase(songs, {}, Layout::Old12, {}, &map);
    // Old12 song headers are 156 bytes, and the title is the song's first string record.
    const int title = map.songOffsets.at(0) + 156;
    EXPECT_EQ(at32(utf8, title + 24), 2u);
    // The length at byte 28 counts bytes, not characters: "Été" is three characters, but five
    // UTF-8 bytes, two for each accented letter and one for the t.
    EXPECT_EQ(at32(utf8, title + 28), 5u);
    EXPECT_EQ(utf8.mid(title + 40, 5), QStringLiteral("Été").toUtf8());
}

TEST(DbBuilder, LibgpodReadsTheOnTheGoFile)
{
    testutil::TempIPod ipod;
    // The on-the-go list refers to songs by their position in the database, so the database is
    // written first.
    ipod.writeDatabase(buildDatabase({sampleSong(5), sampleSong(6), sampleSong(9)}, {}, Layout::Modern));
    // Indexes 2, 0, 2 name the third, first and third songs, whose ids are 9, 5 and 9.
    testutil::writeFile(ipod.itunesFolder() + QStringLiteral("/OTGPlaylistInfo"), buildOnTheGo({2, 0, 2}));
    QString error;
    const auto onTheGo = gpodpeer::readOnTheGo(ipod.root(), &error);
    ASSERT_TRUE(onTheGo) << error.toStdString();
    EXPECT_EQ(*onTheGo, (QList<quint32>{9, 5, 9}));
}

}  // namespace
