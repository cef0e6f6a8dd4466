// The records the program writes, byte for byte: the builders alone, the playlist sections as a
// removal writes them into a file, a new song's record as an addition writes it, and the removal of
// items from a raw playlist record.
#include "database/clsITunesDB.h"
#include "database/playlistsection.h"
#include "database/recordbuilders.h"
#include "platform/ipodpath.h"
#include "tests/support/dbcheck.h"
#include "tests/support/testutil.h"
#include "tests/support/updatecheck.h"
#include "tools/dbbuilder/dbbuilder.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <QDateTime>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

using dbbuilder::Layout;
using dbcheck::u32;

namespace {

// Bytes laid out by hand: zero unless a field is put.
class Bytes {
public:
    explicit Bytes(qsizetype length) : m_bytes(length, '\0') {}
    Bytes &tag(const char *text)
    {
        m_bytes.replace(0, 4, QByteArray(text, 4));
        return *this;
    }
    Bytes &u32(qsizetype at, quint32 value)
    {
        qToLittleEndian(value, m_bytes.data() + at);
        return *this;
    }
    Bytes &u8(qsizetype at, quint8 value)
    {
        m_bytes[at] = char(value);
        return *this;
    }
    Bytes &utf16(qsizetype at, const QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian(text.at(i).unicode(), m_bytes.data() + at + 2 * i);
        return *this;
    }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray textRecord(const QString &text, quint32 type)
{
    return Bytes(40 + 2 * text.size()).tag("mhod").u8(4, 24).u32(8, quint32(40 + 2 * text.size())).u8(12, quint8(type))
        .u32(24, 1).u32(28, quint32(2 * text.size())).utf16(40, text);
}

}  // namespace

TEST(RecordBuilders, everyRecordByteForByte)
{
    const QString emoji = QStringLiteral("日本🎵");  // 4 UTF-16 units, one of them a pair
    const struct {
        const char *name;
        QByteArray built;
        QByteArray expected;
    } cases[] = {
        {"encodeLong", encodeLong(0x12345678), QByteArray("\x78\x56\x34\x12", 4)},
        {"encodeLong of -1", encodeLong(-1), QByteArray("\xff\xff\xff\xff", 4)},
        {"section header", buildSectionHeader(500), Bytes(96).tag("mhsd").u32(4, 96).u32(8, 596).u8(12, 2)},
        {"podcast section header", buildSectionHeader(0, 3), Bytes(96).tag("mhsd").u32(4, 96).u32(8, 96).u8(12, 3)},
        {"playlist list header", buildPlaylistListHeader(2), Bytes(92).tag("mhlp").u32(4, 92).u32(8, 2)},
        {"playlist header", buildPlaylistHeader(300, 5, 7, 2, false),
         Bytes(108).tag("mhyp").u32(4, 108).u32(8, 408).u32(12, 2).u32(16, 7).u32(32, 5)},
        {"master playlist header", buildPlaylistHeader(96, 0, 0, 2, true),
         Bytes(108).tag("mhyp").u32(4, 108).u32(8, 204).u32(12, 2).u32(20, 1)},
        {"playlist item", buildPlaylistItem(1234), Bytes(76).tag("mhip").u32(4, 76).u32(8, 76).u8(12, 1).u32(24, 1234)},
        {"position record", buildStringRecord(QString(), 3, 100),
         Bytes(44).tag("mhod").u8(4, 24).u32(8, 44).u8(12, 100).u32(24, 3)},
        {"title record", buildStringRecord(QStringLiteral("Mix"), 1, 1), textRecord(QStringLiteral("Mix"), 1)},
        {"empty title record", buildStringRecord(QString(), 1, 1), textRecord(QString(), 1)},
        {"artist record beyond the BMP", buildStringRecord(emoji, 1, 4), textRecord(emoji, 4)},
        {"song header", buildSongHeader(3, 200, 77, 3500000, 245, 9, 192),
         Bytes(156).tag("mhit").u32(4, 156).u32(8, 356).u8(12, 3).u32(16, 77).u8(20, 1).u32(36, 3500000).u32(40, 245000)
             .u32(44, 9).u32(56, 192)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.built.toHex(' '), c.expected.toHex(' ')) << c.name;
    EXPECT_EQ(buildStringRecord(emoji, 1, 4).size(), 48);
}

TEST(RecordBuilders, aTitleOf200CharactersKeepsItsFullLength)
{
    const QString title = QStringLiteral("0123456789").repeated(20);
    const QByteArray record = buildStringRecord(title, 1, 1);
    EXPECT_EQ(record.size(), 440);
    EXPECT_EQ(u32(record, 8), 440u);
    EXPECT_EQ(u32(record, 28), 400u);
    EXPECT_EQ(dbcheck::stringText(record), title);
}

// The playlist sections a removal writes. Four songs; "Mix" holds songs 1, 2, 3 and song 2 goes, so
// the master keeps 3 songs and Mix 2, with the positions 1 and 3.
class PlaylistSectionLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(PlaylistSectionLayout, rebuiltAsTheRecordsSay)
{
    SCOPED_TRACE(dbbuilder::layoutName(GetParam()));
    const QString longTitle = QStringLiteral("L").repeated(200);
    const struct {
        const char *name;
        QList<dbbuilder::BuiltPlaylist> playlists;
    } cases[] = {
        {"Mix alone", {{QStringLiteral("Mix"), {1, 2, 3}}}},
        {"Mix, an empty playlist and a long title", {{QStringLiteral("Mix"), {1, 2, 3}}, {QStringLiteral("Empty"), {}},
                                                     {longTitle, {2, 4}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempIPod ipod;
        QList<dbbuilder::BuiltSong> songs;
        for (int id = 1; id <= 4; ++id)
            songs.append(dbbuilder::sampleSong(id));
        const QByteArray before = dbbuilder::buildDatabase(songs, c.playlists, GetParam());
        ipod.writeDatabase(before);
        clsITunesDB db(ipod.root());
        db.parseDBFile();
        ASSERT_EQ(db.getSong(1).ID, 2);
        QList<qint32> selection{1};
        ASSERT_TRUE(updatecheck::succeededQuietly(db.removeSongsFromIPod(selection)));

        const QByteArray file = ipod.readDatabase();
        EXPECT_EQ(dbcheck::layoutProblems(file), QStringList());
        EXPECT_EQ(testutil::readFile(ipod.itunesFolder() + QStringLiteral("/itunesdb.txBackup")), before);
        int playlistSections = 0;
        QByteArray firstSectionBody;
        for (const dbcheck::Section &section : dbcheck::sectionsOf(file)) {
            if (section.type != 2 && section.type != 3)
                continue;
            ++playlistSections;
            // Both playlist sections say the same, byte for byte past the type.
            const QByteArray body = file.mid(section.offset + 13, section.length - 13);
            if (firstSectionBody.isEmpty())
                firstSectionBody = body;
            EXPECT_EQ(body, firstSectionBody);
            EXPECT_EQ(u32(file, section.offset + 4), 96u);
            EXPECT_EQ(u32(file, section.offset + 96 + 4), 92u);
            EXPECT_EQ(u32(file, section.offset + 96 + 8), quint32(c.playlists.size() + 1)) << "list header: the On-The-Go list is not written";

            const QList<dbcheck::Playlist> playlists = dbcheck::playlistsOf(file, section);
            ASSERT_EQ(playlists.size(), c.playlists.size() + 1);
            if (c.playlists.size() == 1) {
                // <All Songs> (3 songs) and Mix (2 songs); title records of 48 ("IPOD") and 46 bytes ("Mix").
                EXPECT_EQ(section.length, 96 + 92 + (108 + 2 * 48 + 3 * (76 + 44)) + (108 + 2 * 46 + 2 * (76 + 44)));
            }
            // The master is always "IPOD", whatever the database called it.
            const dbcheck::Playlist &master = playlists[0];
            EXPECT_EQ(master.masterFlag, 1u);
            EXPECT_EQ(master.playlistID, 0u);
            ASSERT_EQ(master.strings.size(), 2);
            EXPECT_EQ(master.strings[0], textRecord(QStringLiteral("IPOD"), 1));
            EXPECT_EQ(master.strings[1], master.strings[0]);
            QList<quint32> ids;
            QList<qint64> positions;
            for (const dbcheck::Item &item : master.items) {
                ids.append(item.songID);
                positions.append(item.position);
                EXPECT_EQ(item.ownLength, 76u) << "an item's length does not count its position record";
            }
            EXPECT_EQ(ids, (QList<quint32>{1, 3, 4}));
            EXPECT_EQ(positions, (QList<qint64>{1, 3, 4}));  // slot 1 held the removed song

            for (qsizetype k = 0; k < c.playlists.size(); ++k) {
                const dbcheck::Playlist &playlist = playlists[k + 1];
                const QString title = c.playlists[k].title;
                SCOPED_TRACE(title.left(20).toStdString());
                EXPECT_EQ(playlist.masterFlag, 0u);
                EXPECT_EQ(playlist.playlistID, quint64(k + 2) << 32) << "the slot number at byte 32";
                ASSERT_EQ(playlist.strings.size(), 2);
                EXPECT_EQ(playlist.strings[0], textRecord(title, 1));
                EXPECT_EQ(playlist.strings[1], playlist.strings[0]);
                qint64 itemsLength = 0;
                QList<std::pair<quint32, qint64>> items;
                for (const dbcheck::Item &item : playlist.items) {
                    items.append({item.songID, item.position});
                    itemsLength += 76 + 44;
                }
                EXPECT_EQ(playlist.length, quint32(108 + 2 * (40 + 2 * title.size()) + itemsLength));
                if (title == QLatin1String("Mix")) {
                    EXPECT_EQ(items, (QList<std::pair<quint32, qint64>>{{1, 1}, {3, 3}}));
                } else if (title == QLatin1String("Empty")) {
                    EXPECT_EQ(playlist.itemCount, 0u);
                    EXPECT_EQ(playlist.length, 108u + 2 * 50u);
                } else {
                    EXPECT_EQ(playlist.strings[0].size(), 440);
                    EXPECT_EQ(u32(playlist.strings[0], 28), 400u);
                    EXPECT_EQ(items, (QList<std::pair<quint32, qint64>>{{4, 2}}));
                }
            }
        }
        EXPECT_EQ(playlistSections, GetParam() == Layout::Old12 ? 1 : 2);
        EXPECT_EQ(dbcheck::peerDisagreements(db, ipod.root()), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PlaylistSectionLayout, ::testing::Values(Layout::Old12, Layout::Old13, Layout::Modern),
                         [](const ::testing::TestParamInfo<Layout> &param) { return std::string(dbbuilder::layoutName(param.param)); });

// Songs added to an old-layout database: their records, where their files go, the header patches.
TEST(SongRecords, aTitleOnlySongAndAFullOneAsWritten)
{
    testutil::TempIPod ipod;
    QList<dbbuilder::BuiltSong> songs{dbbuilder::sampleSong(10), dbbuilder::sampleSong(11)};
    dbbuilder::DatabaseMap map;
    const QByteArray before = dbbuilder::buildDatabase(songs, {{QStringLiteral("Mix"), {11}}}, Layout::Old12, {}, &map);
    ipod.writeDatabase(before);
    ASSERT_TRUE(QDir(ipod.root() + QStringLiteral("/iPod_Control/Music")).isEmpty()) << "no F00 to F18 yet";
    clsITunesDB db(ipod.root());
    db.parseDBFile();
    const qint32 n = db.nextSongID();
    ASSERT_EQ(n, 12);

    QTemporaryDir source;
    clsSong titleOnly;
    titleOnly.Title = QStringLiteral("Solo");
    titleOnly.filename = source.filePath(QStringLiteral("solo.mp3"));
    titleOnly.filesize = 1234;
    titleOnly.length = 61;
    testutil::writeFile(titleOnly.filename, "solo audio");
    clsSong full = titleOnly;
    full.Title = QStringLiteral("Full");
    full.Artist = QStringLiteral("Artist");
    full.Album = QStringLiteral("Album");
    full.Genre = QStringLiteral("Genre");
    full.filename = source.filePath(QStringLiteral("full.mp3"));
    full.filesize = 1236;
    full.trackNbr = 7;
    full.bitrate = 192;
    testutil::writeFile(full.filename, "full audio");
    EXPECT_TRUE(updatecheck::succeededQuietly(db.addSongToWriteList(titleOnly)));
    EXPECT_TRUE(updatecheck::succeededQuietly(db.addSongToWriteList(full)));
    const qint64 writtenFrom = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(updatecheck::succeededQuietly(db.writeChangesToFile()));
    const qint64 writtenUntil = QDateTime::currentSecsSinceEpoch();
    constexpr qint64 kMacEpochOffset = 2082844800;  // 1904 to 1970
    QSet<quint64> dbids;

    const QByteArray after = ipod.readDatabase();
    EXPECT_EQ(dbcheck::layoutProblems(after), QStringList());
    EXPECT_EQ(testutil::readFile(ipod.itunesFolder() + QStringLiteral("/itunesdb.txBackup")), before);
    // Up to the end of the old songs nothing changes but the file's length (byte 8), the song
    // section's length (byte 112) and the song count (byte 208).
    const auto withoutPatchedFields = [&map](QByteArray bytes) {
        bytes.truncate(map.songListEnd);
        for (int at : {8, 112, 208})
            bytes.replace(at, 4, QByteArray(4, '\0'));
        return bytes;
    };
    EXPECT_EQ(withoutPatchedFields(after), withoutPatchedFields(before));
    EXPECT_EQ(u32(after, 208), 4u);
    const qint64 added = after.size() - before.size();

    qint64 at = map.songListEnd;
    const struct {
        const clsSong *song;
        qint32 id;
        quint32 sizeBytes;
        QList<std::pair<int, QString>> strings;  // the location is filled in below
    } expected[] = {
        {&titleOnly, n, 1234, {{1, QStringLiteral("Solo")}, {2, QString()}, {6, QStringLiteral("MPEG audio file")}}},
        {&full, n + 1, 1236, {{1, QStringLiteral("Full")}, {4, QStringLiteral("Artist")}, {3, QStringLiteral("Album")},
                              {5, QStringLiteral("Genre")}, {2, QString()}, {6, QStringLiteral("MPEG audio file")}}},
    };
    qint64 newRecords = 0;
    for (const auto &e : expected) {
        SCOPED_TRACE(e.id);
        ASSERT_EQ(after.mid(at, 4), QByteArray("mhit"));
        const qint64 length = u32(after, at + 8);
        newRecords += length;
        qint64 s = at + 156;
        QString location;
        for (const auto &[type, text] : e.strings) {
            const QByteArray record = after.mid(s, u32(after, s + 8));
            EXPECT_EQ(quint8(record[12]), type);
            if (type == 2) {
                location = dbcheck::stringText(record);
                EXPECT_EQ(record, textRecord(location, 2));
            } else {
                EXPECT_EQ(record, textRecord(text, quint32(type)));
            }
            s += record.size();
        }
        EXPECT_EQ(s, at + length);
        // The header, with the location's length from the record just read.
        QList<std::pair<int, QString>> strings = e.strings;
        qint64 stringsLength = 0;
        for (const auto &[type, text] : strings)
            stringsLength += 40 + 2 * (type == 2 ? location.size() : text.size());
        // Each new song has its own non-zero 64-bit ID and the time it was added, on the iPod's clock
        // (seconds since 1904); an MP3 file is marked as one, for the firmware's decoder.
        const quint64 dbid = qFromLittleEndian<quint64>(after.constData() + at + 112);
        EXPECT_NE(dbid, 0u);
        EXPECT_FALSE(dbids.contains(dbid));
        dbids.insert(dbid);
        const quint32 addedAt = u32(after, at + 104);
        EXPECT_GE(qint64(addedAt), writtenFrom + kMacEpochOffset);
        EXPECT_LE(qint64(addedAt), writtenUntil + kMacEpochOffset);
        EXPECT_EQ(after.mid(at, 156).toHex(' '),
                  QByteArray(Bytes(156).tag("mhit").u32(4, 156).u32(8, quint32(156 + stringsLength)).u8(12, quint8(strings.size()))
                                 .u32(16, quint32(e.id)).u8(20, 1).u32(24, 0x4d503320).u8(29, 1).u32(36, e.sizeBytes)
                                 .u32(40, quint32(e.song->length * 1000)).u32(44, quint32(e.song->trackNbr))
                                 .u32(56, quint32(e.song->bitrate)).u32(104, addedAt).u32(112, quint32(dbid))
                                 .u32(116, quint32(dbid >> 32)).u8(126, 0xff).u8(127, 0xff).u8(144, 0x0c))
                      .toHex(' '));
        if (e.song == &titleOnly) {
            EXPECT_EQ(length, 156 + (40 + 2 * 4) + (40 + 2 * location.size()) + (40 + 30));
        }

        // ":ipod_control:Music:Fff:n.mp3", its folder made where it was missing, the file copied there.
        const QRegularExpression pattern(QStringLiteral("^:ipod_control:Music:F(\\d\\d):%1\\.mp3$").arg(e.id));
        const auto match = pattern.match(location);
        ASSERT_TRUE(match.hasMatch()) << location.toStdString();
        EXPECT_LE(match.captured(1).toInt(), 18);
        const QString file = platform::resolveIPodPath(ipod.root(), location).value();
        EXPECT_TRUE(file.startsWith(ipod.root() + QStringLiteral("/iPod_Control/Music/F")));
        EXPECT_EQ(testutil::readFile(file), testutil::readFile(e.song->filename));
        at += length;
    }
    EXPECT_EQ(after.mid(at, 4), QByteArray("mhsd")) << "the playlist section follows the new songs";
    EXPECT_EQ(u32(after, 104 + 8), u32(before, 104 + 8) + quint32(newRecords)) << "the song section's length";
    EXPECT_EQ(u32(after, 8), quint32(after.size()));
    EXPECT_GT(added, newRecords);  // the master playlist grew too

    db.parseDBFile();
    EXPECT_EQ(dbcheck::peerDisagreements(db, ipod.root()), QStringList());
}

// Raw playlist records (the "Podcasts" playlist is written back from its own bytes): items that
// count their position record in their length, as libgpod and iTunes write them, and items that do
// not, as this program writes them.
TEST(WithoutItemsOfSongs, cutsItemsOfEitherKindAndKeepsEveryOtherByte)
{
    struct Item {
        quint32 songID;
        bool countsItsString;
    };
    const auto item = [](const Item &i, quint32 position) {
        const QByteArray positionRecord = Bytes(44).tag("mhod").u8(4, 24).u32(8, 44).u8(12, 100).u32(24, position);
        return QByteArray(Bytes(76).tag("mhip").u32(4, 76).u32(8, i.countsItsString ? 120 : 76).u32(12, 1)
                              .u32(20, 0xabc0 + position).u32(24, i.songID))
            + positionRecord;
    };
    const QByteArray strings = textRecord(QStringLiteral("Podcasts"), 1)
        + QByteArray(Bytes(648).tag("mhod").u8(4, 24).u32(8, 648).u8(12, 100).u32(300, 0xfeed));
    const auto record = [&](const QList<Item> &items) {
        QByteArray body = strings;
        for (qsizetype k = 0; k < items.size(); ++k)
            body += item(items[k], quint32(k));
        return QByteArray(Bytes(108).tag("mhyp").u32(4, 108).u32(8, quint32(108 + body.size())).u32(12, 2)
                              .u32(16, quint32(items.size())).u8(42, 1).u32(60, 0x5eed))
            + body;
    };
    const QList<Item> items{{10, true}, {20, false}, {30, true}, {20, true}, {40, false}};
    const QByteArray original = record(items);

    const auto expectedWithout = [&](const QSet<qint32> &removed) {
        // The kept items keep their own bytes (their old positions included); only bytes 8 and 16 change.
        QByteArray body = strings;
        quint32 kept = 0;
        for (qsizetype k = 0; k < items.size(); ++k) {
            if (!removed.contains(qint32(items[k].songID))) {
                body += item(items[k], quint32(k));
                ++kept;
            }
        }
        QByteArray bytes = original.left(108) + body;
        qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 8);
        qToLittleEndian<quint32>(kept, bytes.data() + 16);
        return bytes;
    };
    const QList<QSet<qint32>> removals{{20}, {10, 40}, {30}, {10, 20, 30, 40}, {99}, {}};
    for (const QSet<qint32> &removed : removals) {
        QList<qint32> ids(removed.begin(), removed.end());
        std::sort(ids.begin(), ids.end());
        SCOPED_TRACE(::testing::PrintToString(ids));
        EXPECT_EQ(withoutItemsOfSongs(original, QSet<quint32>(removed.begin(), removed.end())).toHex(' '), expectedWithout(removed).toHex(' '));
    }
    EXPECT_EQ(withoutItemsOfSongs(original, {99}), original);
    const QByteArray notAPlaylist = QByteArray("mhod") + original.mid(4);
    EXPECT_EQ(withoutItemsOfSongs(notAPlaylist, {20}), notAPlaylist);
}
