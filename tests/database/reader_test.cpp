// The reader against databases laid out byte by byte: the old and the current layouts, the
// decoding rules, the playlist table, the On-The-Go list and the update guard's reasons.
#include "common/rounding.h"
#include "database/clsITunesDB.h"
#include "platform/runtimefailure.h"
#include "tests/support/testutil.h"
#include "tools/dbbuilder/dbbuilder.h"

#include <QFile>

#include <gtest/gtest.h>

using dbbuilder::BuildOptions;
using dbbuilder::BuiltPlaylist;
using dbbuilder::BuiltSong;
using dbbuilder::Layout;

namespace {

// The reader is made on the iPod root before any file exists. `read` writes the bytes first and
// then parses, so one reader can parse again and again.
struct ReadFixture {
    testutil::TempIPod ipod;
    clsITunesDB db{ipod.root()};

    void read(const QByteArray &bytes)
    {
        ipod.writeDatabase(bytes);
        db.parseDBFile();
    }
};

// Song ids are 10, 11 and 12. The second song's title mixes accented Latin, Japanese and an emoji
// outside the Basic Multilingual Plane. Its artist is accented.
QList<BuiltSong> threeSongs()
{
    QList<BuiltSong> songs{dbbuilder::sampleSong(10), dbbuilder::sampleSong(11), dbbuilder::sampleSong(12)};
    songs[1].title = QStringLiteral("Ünïcödé 日本語 🎵");
    songs[1].artist = QStringLiteral("Beyoncé");
    return songs;
}

}  // namespace

class ReaderLayouts : public ::testing::TestWithParam<Layout> {};

// Runs once for each layout (Old12, Old13, Modern). All layouts must give the same songs and
// playlists. Only the section positions may differ.
TEST_P(ReaderLayouts, readsSongsPlaylistsAndPositions)
{
    const Layout layout = GetParam();
    SCOPED_TRACE(dbbuilder::layoutName(layout));
    const QList<BuiltSong> songs = threeSongs();
    // Playlists name songs by id. "Twice" lists id 11 two times and "Empty" lists none.
    const QList<BuiltPlaylist> playlists{{QStringLiteral("Mix"), {12, 10}}, {QStringLiteral("Twice"), {11, 11}},
                                         {QStringLiteral("Empty"), {}}};
    dbbuilder::DatabaseMap map;
    ReadFixture f;
    f.read(dbbuilder::buildDatabase(songs, playlists, layout, {}, &map));

    EXPECT_TRUE(f.db.isUpdateAllowed()) << f.db.updateDisallowedReason().toStdString();
    ASSERT_EQ(f.db.nbrIPodSongs, 3);
    for (int i = 0; i < 3; ++i) {
        const clsSong &song = f.db.getSong(i);
        EXPECT_EQ(song.ID, songs[i].id);
        EXPECT_EQ(song.Title, songs[i].title);
        EXPECT_EQ(song.Artist, songs[i].artist);
        EXPECT_EQ(song.Album, songs[i].album);
        EXPECT_EQ(song.Genre, songs[i].genre);
        EXPECT_EQ(song.Comment, songs[i].comment);
        EXPECT_EQ(song.fileType, songs[i].filetype);
        EXPECT_EQ(song.filename, QString(songs[i].location).replace(QLatin1Char(':'), QLatin1Char('\\')));
        // `index` is the song's position in the list. `iTunesDBOffset` counts from 1, so it is the
        // builder's zero-based offset plus one.
        EXPECT_EQ(song.index, i);
        EXPECT_EQ(song.iTunesDBOffset, map.songOffsets[i] + 1);
    }
    // The entry length of song 1 runs from its start to the start of song 2.
    EXPECT_EQ(f.db.getSong(1).entryLength, map.songOffsets[2] - map.songOffsets[1]);
    // The end of the song list is also counted from 1.
    EXPECT_EQ(f.db.mhltListEndOffset(), map.songListEnd + 1);
    // The highest id read is 12, so the next id is 13.
    EXPECT_EQ(f.db.nextSongID(), 13);

    // Five playlists: the master, On-The-Go and the three built here.
    ASSERT_EQ(f.db.nbrIPodPlaylists, 5);
    EXPECT_EQ(f.db.getPlaylist(0).Title, QStringLiteral("<All Songs>"));
    EXPECT_EQ(f.db.getPlaylist(0).songs, (QList<qint32>{0, 1, 2}));
    EXPECT_EQ(f.db.getPlaylist(0).iTunesDBOffset, map.playlistOffsets[0] + 1);
    EXPECT_EQ(f.db.getPlaylist(1).Title, QStringLiteral("On-The-Go"));
    EXPECT_TRUE(f.db.getPlaylist(1).songs.isEmpty());
    EXPECT_EQ(f.db.getPlaylist(2).Title, QStringLiteral("Mix"));
    // Ids 12 and 10 become indices 2 and 0, in the playlist's own order.
    EXPECT_EQ(f.db.getPlaylist(2).songs, (QList<qint32>{2, 0}));
    EXPECT_EQ(f.db.getPlaylist(3).songs, (QList<qint32>{1, 1}));
    // A song listed twice counts twice in the total length. An empty playlist totals 0.
    EXPECT_EQ(f.db.getPlaylist(3).totalLength, 2 * f.db.getSong(1).length);
    EXPECT_TRUE(f.db.getPlaylist(4).songs.isEmpty());
    EXPECT_EQ(f.db.getPlaylist(4).totalLength, 0);

    // The section behind the songs: a podcast section stands there in the newer layouts.
    int third = -1;
    // Finds a section of type 3 right after a section of type 1. The scan looks at each adjacent
    // pair, and a later match replaces an earlier one.
    for (int i = 0; i + 1 < map.sections.size(); ++i) {
        if (map.sections[i].first == 1 && map.sections[i + 1].first == 3)
            third = map.sections[i + 1].second;
    }
    // The Old12 layout has no section of type 3 after the songs. The expected offset is one past
    // the playlist section's end, in the same 1-based counting.
    if (layout == Layout::Old12) {
        const DatabaseSection playlistSection = f.db.sections().last();
        EXPECT_EQ(f.db.thirdSectionOffset(), playlistSection.offset + playlistSection.length + 1);
    } else {
        EXPECT_EQ(f.db.thirdSectionOffset(), third + 1);
    }
    // Right after a read, the file on disk matches what was read.
    EXPECT_TRUE(f.db.isDatabaseUnchanged());
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, ReaderLayouts, ::testing::Values(Layout::Old12, Layout::Old13, Layout::Modern));

// The rating byte is divided by 20 and halves go to even: 50 gives 2. Lengths behave the same way:
// 1500 ms gives 2 s and 2500 ms gives 2 s. 3670016 bytes is exactly 3.5 × 1048576. 5 × 1048576 +
// 104858 bytes is just over 5.1 MB. The displayed rating shows one star per point, then the number
// in brackets, so 0 gives " (0)".
TEST(Reader, decodesSongFields)
{
    struct Case {
        quint8 ratingByte;
        quint32 lengthMs;
        quint32 sizeBytes;
        qint16 rating;
        const char *displayed;
        qint32 seconds;
        float megabytes;
        const char *hms;
    };
    const Case cases[] = {
        {60, 1500, 3670016, 3, "*** (3)", 2, 3.5f, "00:00:02"},  // 3.5 MB exactly; 1.5 s to even
        {50, 2500, 0, 2, "** (2)", 2, 0.0f, "00:00:02"},         // halves go to the even neighbour
        {0, 245000, 1048576, 0, " (0)", 245, 1.0f, "00:04:05"},
        {100, 3725000, 5 * 1048576 + 104858, 5, "***** (5)", 3725, 5.1f, "01:02:05"},
    };
    QList<BuiltSong> songs;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        BuiltSong song = dbbuilder::sampleSong(100 + i);
        song.ratingByte = cases[i].ratingByte;
        song.lengthMs = cases[i].lengthMs;
        song.sizeBytes = cases[i].sizeBytes;
        songs.append(song);
    }
    ReadFixture f;
    f.read(dbbuilder::buildDatabase(songs, {}, Layout::Modern));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const clsSong &song = f.db.getSong(i);
        EXPECT_EQ(song.rating, cases[i].rating);
        EXPECT_EQ(song.displayedRating, QString::fromUtf8(cases[i].displayed));
        EXPECT_EQ(song.length, cases[i].seconds);
        EXPECT_EQ(song.filesize, qint64(cases[i].sizeBytes));
        EXPECT_FLOAT_EQ(songMegabytes(song.filesize), cases[i].megabytes);
        EXPECT_EQ(song.lengthMinsSecs, QString::fromUtf8(cases[i].hms));
    }
}

// Covers five string cases: records flagged as UTF-8, a song with no location or album, a title
// spelled like a marker, a later title record repeating the type, and a path written with colons.
TEST(Reader, decodesStringsAsTheirRecordsSay)
{
    BuiltSong utf8 = dbbuilder::sampleSong(1);
    utf8.utf8Strings = true;
    utf8.title = QStringLiteral("Crème brûlée – 東京");
    BuiltSong bare = dbbuilder::sampleSong(2);
    bare.location.clear();
    bare.album.clear();
    BuiltSong markerTitle = dbbuilder::sampleSong(3);
    markerTitle.title = QStringLiteral("..MhIt-SeEn[");
    BuiltSong repeated = dbbuilder::sampleSong(4);
    repeated.extraStrings = {{1, QStringLiteral("Later title")}, {7, QStringLiteral("ignored")},
                             {15, QStringLiteral("http://example.org/feed")}};
    BuiltSong colonPath = dbbuilder::sampleSong(5);
    colonPath.location = QStringLiteral(":iPod_Control:Music:F00:X.mp3");

    ReadFixture f;
    f.read(dbbuilder::buildDatabase({utf8, bare, markerTitle, repeated, colonPath}, {}, Layout::Modern));
    ASSERT_EQ(f.db.nbrIPodSongs, 5);
    EXPECT_EQ(f.db.getSong(0).Title, utf8.title);
    EXPECT_EQ(f.db.getSong(0).Artist, utf8.artist);
    // A missing location or album record reads as an empty string.
    EXPECT_EQ(f.db.getSong(1).filename, QString());
    EXPECT_EQ(f.db.getSong(1).Album, QString());
    // A title that looks like an internal marker is just a title; the song keeps its other fields.
    EXPECT_EQ(f.db.getSong(2).Title, markerTitle.title);
    EXPECT_EQ(f.db.getSong(2).Artist, markerTitle.artist);
    EXPECT_EQ(f.db.getSong(2).filename, QString(markerTitle.location).replace(QLatin1Char(':'), QLatin1Char('\\')));
    EXPECT_EQ(f.db.getSong(3).Title, QStringLiteral("Later title"));  // the later record of a type wins
    // The extra string records leave the song's id as it was.
    EXPECT_EQ(f.db.getSong(3).ID, 4);
    EXPECT_EQ(f.db.getSong(4).filename, QStringLiteral("\\iPod_Control\\Music\\F00\\X.mp3"));
    EXPECT_TRUE(f.db.isUpdateAllowed());
}

// Each of the three songs is 5 × 1048576 / 2 bytes, exactly 2.5 MB, so every running total of the
// master playlist lands on a half.
TEST(Reader, playlistTableRules)
{
    QList<BuiltSong> songs;
    for (int i = 0; i < 3; ++i) {
        BuiltSong song = dbbuilder::sampleSong(20 + i);
        song.sizeBytes = 5 * 1048576 / 2;  // 2.5 MB
        songs.append(song);
    }
    BuiltPlaylist otherType{QStringLiteral("Typed"), {21}};
    // A title record with type 4 still gives the playlist its title.
    otherType.titleType = 4;
    // The lower-case name still marks this as the podcast list.
    BuiltPlaylist podcasts{QStringLiteral("podcasts"), {22, 20}};
    podcasts.podcast = true;
    BuiltPlaylist unknownSong{QStringLiteral("Dangling"), {20, 999, 22}};
    dbbuilder::DatabaseMap map;
    ReadFixture f;
    const QByteArray bytes = dbbuilder::buildDatabase(songs, {otherType, podcasts, unknownSong}, Layout::Old12, {}, &map);
    f.read(bytes);

    ASSERT_EQ(f.db.nbrIPodPlaylists, 5);
    EXPECT_EQ(f.db.getPlaylist(0).totalFileSize, 6);  // 2.5 -> 2, 4.5 -> 4, 6.5 -> 6
    EXPECT_EQ(f.db.getPlaylist(2).Title, QStringLiteral("Typed"));
    const clsPlaylist &held = f.db.getPlaylist(3);
    EXPECT_TRUE(held.useDataBuffer);
    EXPECT_EQ(held.songs, (QList<qint32>{2, 0}));
    // The held bytes run from this playlist's record to the next playlist's record. Builder index
    // 2 is "podcasts", after the master and "Typed".
    EXPECT_EQ(held.dataBuffer, bytes.mid(map.playlistOffsets[2], map.playlistOffsets[3] - map.playlistOffsets[2]));
    // An item naming no song is left out rather than shown as the first song.
    EXPECT_EQ(f.db.getPlaylist(4).songs, (QList<qint32>{0, 2}));
    EXPECT_FALSE(f.db.getPlaylist(2).useDataBuffer);
}

// An empty database still gets its master and On-The-Go lists. Asking for a song beyond the list
// gives a blank song. For an unknown id, getSongIndexByID gives 0 while findSongIndexByID gives
// -1.
TEST(Reader, masterOnlyAndEmptyDatabases)
{
    ReadFixture f;
    f.read(dbbuilder::buildDatabase({}, {}, Layout::Modern));
    EXPECT_EQ(f.db.nbrIPodSongs, 0);
    EXPECT_EQ(f.db.nbrIPodPlaylists, 2);
    EXPECT_EQ(f.db.getPlaylist(0).totalLength, 0);
    EXPECT_TRUE(f.db.isUpdateAllowed());
    EXPECT_EQ(f.db.getSong(0).Title, QString());  // a slot past the songs is blank
    EXPECT_EQ(f.db.getSong(5).ID, 0);
    EXPECT_EQ(f.db.getSongIndexByID(77), 0);
    EXPECT_EQ(f.db.findSongIndexByID(77), -1);
}

TEST(Reader, onTheGoList)
{
    ReadFixture f;
    // The On-The-Go list comes from a separate file in the iTunes folder, holding song indices.
    // With three songs, 3 and 7 are dropped.
    testutil::writeFile(f.ipod.itunesFolder() + QStringLiteral("/OTGPlaylistInfo"), dbbuilder::buildOnTheGo({2, 0, 3, 7, 2}));
    f.read(dbbuilder::buildDatabase(threeSongs(), {}, Layout::Old13));
    // Entries at or past the song count are skipped; repeats stay.
    EXPECT_EQ(f.db.getPlaylist(1).songs, (QList<qint32>{2, 0, 2}));
    EXPECT_EQ(f.db.getPlaylist(1).totalLength,
              2 * f.db.getSong(2).length + f.db.getSong(0).length);

    QByteArray damaged = dbbuilder::buildOnTheGo({1});
    // Unlike a damaged playlist in the database, a damaged On-The-Go file makes the whole read
    // fail.
    damaged[12] = char(0xff);  // a count the file cannot hold
    testutil::writeFile(f.ipod.itunesFolder() + QStringLiteral("/OTGPlaylistInfo"), damaged);
    EXPECT_THROW(f.db.parseDBFile(), platform::RuntimeFailure);
}

TEST(Reader, nextSongIdRisesWithEveryRead)
{
    ReadFixture f;
    f.read(dbbuilder::buildDatabase({dbbuilder::sampleSong(40), dbbuilder::sampleSong(7)}, {}, Layout::Modern));
    // The highest id is 40, so the first read gives 41 and a second parse of the same file gives
    // 42.
    EXPECT_EQ(f.db.nextSongID(), 41);
    f.db.parseDBFile();
    EXPECT_EQ(f.db.nextSongID(), 42);
}

// `build` changes the songs, playlists or builder options before writing. `songsRead` is how many
// songs the reader still keeps.
struct GuardCase {
    const char *name;
    std::function<void(QList<BuiltSong> &, QList<BuiltPlaylist> &, BuildOptions &)> build;
    QString reason;  // "@" + position is checked separately where it depends on the layout
    qint32 songsRead;
};

class ReaderGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(ReaderGuard, disablesUpdatesWithTheReason)
{
    const GuardCase &c = GetParam();
    QList<BuiltSong> songs = threeSongs();
    QList<BuiltPlaylist> playlists{{QStringLiteral("Mix"), {10, 11}}};
    BuildOptions options;
    c.build(songs, playlists, options);
    dbbuilder::DatabaseMap map;
    ReadFixture f;
    f.read(dbbuilder::buildDatabase(songs, playlists, Layout::Old12, options, &map));

    EXPECT_FALSE(f.db.isUpdateAllowed());
    QString reason = c.reason;
    // A reason ending in "@" gets the 1-based offset of the second item of the last playlist. That
    // is the broken item in both broken-item cases.
    if (reason.endsWith(QLatin1Char('@')))
        reason += QString::number(map.itemOffsets.last().value(1) + 1);
    EXPECT_EQ(f.db.updateDisallowedReason(), reason);
    EXPECT_EQ(f.db.nbrIPodSongs, c.songsRead);
    // The message ends with a blank line followed by the reason.
    EXPECT_TRUE(f.db.getUpdateDisallowedMessage().endsWith(QStringLiteral("\r\n\r\n") + reason));
}

// Each case breaks one thing. For example, stating 2 songs while writing 3 leaves the reader at
// the third song instead of the next section, so it keeps 2.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ReaderGuard,
    ::testing::Values(
        GuardCase{"moreSongsThanStated",
                  [](auto &, auto &, BuildOptions &o) { o.statedSongCount = 2; },
                  QStringLiteral("MHSD entry not found @ mhltListEndOffset."), 2},
        GuardCase{"noMasterPlaylist",
                  [](auto &, auto &, BuildOptions &o) { o.masterPlaylistTag = "mhxx"; },
                  QStringLiteral("Global MHYP entry not found."), 3},
        GuardCase{"brokenItem",
                  [](auto &, QList<BuiltPlaylist> &p, BuildOptions &) { p[0].brokenItem = 1; },
                  QStringLiteral("Unexpected playlist end @"), 3},
        GuardCase{"laterOfTwoBrokenItemsWins",
                  [](auto &, QList<BuiltPlaylist> &p, BuildOptions &) {
                      // Mix's first item is broken and "Second" has a broken second item. The
                      // reason must point at the second one, the one read later.
                      p[0].brokenItem = 0;
                      p.append({QStringLiteral("Second"), {10, 12}});
                      p[1].brokenItem = 1;
                  },
                  QStringLiteral("Unexpected playlist end @"), 3},
        GuardCase{"noPlaylistSection",
                  [](auto &, auto &, BuildOptions &o) { o.noPlaylistSection = true; },
                  QStringLiteral("The database has no playlist section."), 3}),
    [](const ::testing::TestParamInfo<GuardCase> &param) { return std::string(param.param.name); });

// The list states 5 songs but holds 3. The 3 read are kept, they fill the master playlist, and the
// reason gives both counts and the 1-based end of the list.
TEST(Reader, songListThatEndsEarlyKeepsTheSongsRead)
{
    BuildOptions options;
    options.statedSongCount = 5;
    ReadFixture f;
    dbbuilder::DatabaseMap map;
    f.read(dbbuilder::buildDatabase(threeSongs(), {}, Layout::Modern, options, &map));
    EXPECT_EQ(f.db.nbrIPodSongs, 3);
    EXPECT_EQ(f.db.getPlaylist(0).songs.size(), 3);
    EXPECT_FALSE(f.db.isUpdateAllowed());
    EXPECT_EQ(f.db.updateDisallowedReason(),
              QStringLiteral("The song list ends after 3 of the 5 songs it states @%1").arg(map.songListEnd + 1));
}

TEST(Reader, disallowedMessageText)
{
    BuildOptions options;
    options.masterPlaylistTag = "MHYX";
    ReadFixture f;
    f.read(dbbuilder::buildDatabase(threeSongs(), {}, Layout::Old12, options));
    // The path in the message is the iPod root followed by the literal text shown, with the reason
    // at the very end.
    EXPECT_EQ(f.db.getUpdateDisallowedMessage(),
              QStringLiteral("Tarvex encountered a possible problem with your iPod's database.  To protect you against the "
                             "risk of damaging the iPod database, Tarvex has disabled its updating functions.\r\nFor more "
                             "information about this, please send your iPod database file (")
                  + f.ipod.root() + QStringLiteral("/ipod_control\\iTunes\\iTunesDB) to maintainer@tarvex.example.org with the "
                                                   "following error message: \r\n\r\nGlobal MHYP entry not found."));
}

TEST(Reader, databaseChangedOnDisk)
{
    ReadFixture f;
    const QByteArray bytes = dbbuilder::buildDatabase(threeSongs(), {}, Layout::Modern);
    f.read(bytes);
    EXPECT_TRUE(f.db.isDatabaseUnchanged());
    // One byte added, one byte removed, or the file deleted: each is reported as a change.
    f.ipod.writeDatabase(bytes + QByteArray(1, '\0'));
    EXPECT_FALSE(f.db.isDatabaseUnchanged());
    f.ipod.writeDatabase(bytes.left(bytes.size() - 1));
    EXPECT_FALSE(f.db.isDatabaseUnchanged());
    QFile::remove(f.ipod.databasePath());
    EXPECT_FALSE(f.db.isDatabaseUnchanged());
}

// A missing iPod folder and a missing database file give different error numbers. Reading must not
// create the file.
TEST(Reader, missingFolderAndMissingFile)
{
    QTemporaryDir empty;
    clsITunesDB noIPod(empty.path());
    try {
        noIPod.parseDBFile();
        FAIL() << "read a database that does not exist";
    } catch (const platform::RuntimeFailure &failure) {
        EXPECT_EQ(failure.number(), platform::ErrorNumber::PathNotFound);
    }

    testutil::TempIPod ipod;  // the folder exists, the file does not: never create it
    clsITunesDB db(ipod.root());
    try {
        db.parseDBFile();
        FAIL() << "read a database that does not exist";
    } catch (const platform::RuntimeFailure &failure) {
        EXPECT_EQ(failure.number(), platform::ErrorNumber::FileNotFound);
    }
    EXPECT_FALSE(QFile::exists(ipod.databasePath()));
}

TEST(Reader, shuffleThreshold)
{
    // 4 000 000 000 and 4 999 999 999 bytes count as a shuffle, while 5 000 000 000 and 20 000 000
    // 000 do not. 0 does not count either.
    const std::pair<qint64, bool> cases[] = {
        {4'000'000'000LL, true}, {20'000'000'000LL, false}, {5'000'000'000LL, false}, {4'999'999'999LL, true},
        {0, false},  // a file system that does not say its size
    };
    for (const auto &[size, shuffle] : cases)
        EXPECT_EQ(takenForIPodShuffle(size), shuffle) << size;
}
