// Damaged databases end the read with a clear failure: never a crash, a hang or an allocation
// sized by a count read from the file.
#include "database/clsITunesDB.h"
#include "platform/runtimefailure.h"
#include "tests/support/testutil.h"
#include "tools/dbbuilder/dbbuilder.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Builds four sample songs with ids 1 to 4. "Mix" holds ids 1, 3 and 4, and "Podcasts" holds id 2.
// When `map` is given, the builder fills it with the offsets of the records it wrote.
QByteArray sampleDatabase(dbbuilder::Layout layout, dbbuilder::DatabaseMap *map = nullptr)
{
    QList<dbbuilder::BuiltSong> songs;
    for (int id = 1; id <= 4; ++id)
        songs.append(dbbuilder::sampleSong(id));
    const QList<dbbuilder::BuiltPlaylist> playlists{{QStringLiteral("Mix"), {1, 3, 4}},
                                                    {QStringLiteral("Podcasts"), {2}}};
    return dbbuilder::buildDatabase(songs, playlists, layout, {}, map);
}

// Reads `bytes`; returns the failure's number, or 0 when the read succeeded.
int readNumber(const testutil::TempIPod &ipod, const QByteArray &bytes)
{
    // Each call writes the file anew and parses it with a fresh reader, so no state carries over
    // between damaged inputs. A failure must also carry a non-empty description.
    ipod.writeDatabase(bytes);
    clsITunesDB db(ipod.root());
    try {
        db.parseDBFile();
        return 0;
    } catch (const platform::RuntimeFailure &failure) {
        EXPECT_FALSE(failure.description().isEmpty());
        return failure.number();
    }
}

// Overwrites four bytes at `offset` in little-endian order. The caller keeps offset + 4 within the
// array.
void put32(QByteArray &bytes, int offset, quint32 value) { qToLittleEndian(value, bytes.data() + offset); }

}  // namespace

// Every third length from 0 up to one byte short of the whole file is tried, in both the oldest
// and the current layout.
TEST(ReaderDamaged, everyTruncationFailsCleanly)
{
    testutil::TempIPod ipod;
    for (dbbuilder::Layout layout : {dbbuilder::Layout::Old12, dbbuilder::Layout::Modern}) {
        const QByteArray bytes = sampleDatabase(layout);
        for (int length = 0; length < bytes.size(); length += 3) {
            SCOPED_TRACE(length);
            // A cut file either still reads (it ended at a section boundary) or fails as damaged.
            const int number = readNumber(ipod, bytes.left(length));
            EXPECT_TRUE(number == 0 || number == platform::ErrorNumber::InvalidFileFormat) << number;
        }
    }
}

TEST(ReaderDamaged, flippedBytesNeverCrash)
{
    testutil::TempIPod ipod;
    const QByteArray bytes = sampleDatabase(dbbuilder::Layout::Modern);
    // A fixed seed makes the same damage happen on every run, so a failure can be reproduced.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 600; ++round) {
        QByteArray damaged = bytes;
        // Each round replaces between one and four bytes, cycling 1, 2, 3, 4 as `round` rises.
        for (int flips = 0; flips < 1 + round % 4; ++flips)
            damaged[random.bounded(damaged.size())] = char(random.bounded(256));
        const int number = readNumber(ipod, damaged);
        // Unlike a cut file, a changed byte may also leave a read running past the end of the
        // data, so InputPastEnd is accepted here too.
        EXPECT_TRUE(number == 0 || number == platform::ErrorNumber::InvalidFileFormat
                    || number == platform::ErrorNumber::InputPastEnd)
            << number;
    }
}

TEST(ReaderDamaged, absurdLengthsAndCounts)
{
    dbbuilder::DatabaseMap map;
    const QByteArray bytes = sampleDatabase(dbbuilder::Layout::Old12, &map);
    // In the old layout the song list header starts 92 bytes before the first song, and its song
    // count sits at +8.
    const int songList = map.songOffsets[0] - 92;  // the old layout's song list header
    const int firstSong = map.songOffsets[0];
    // The first string record follows a song header of 156 bytes.
    const int firstString = firstSong + 156;
    // The second section is the playlist section. Its playlist list header lies 96 bytes in, which
    // gives the playlist count offset below.
    const int playlistSection = map.sections[1].second;
    // Index 0 is the master playlist, so index 1 is "Mix".
    const int mix = map.playlistOffsets[1];
    const int item = map.itemOffsets[1][0];

    struct Case {
        const char *what;
        int offset;
        quint32 value;
    };
    // Each case overwrites one 32-bit field in an otherwise intact file. At +8 this is a record's
    // length, and in one case the header length at +4.
    const Case cases[] = {
        {"song count of 4 billion", songList + 8, 0xffffffffu},
        {"song count a little too large for the file", songList + 8, quint32(bytes.size() / 48 + 1)},
        {"song record of length 0 (would not move)", firstSong + 8, 0},
        {"song record shorter than its header", firstSong + 8, 40},
        {"song record running past the file", firstSong + 8, 0x7fffffffu},
        {"song header shorter than its fields", firstSong + 4, 20},
        {"string record of length 0", firstString + 8, 0},
        {"string record too short for a text", firstString + 8, 30},
        {"string record running past its song", firstString + 8, 100000},
        {"section of length 0", playlistSection + 8, 0},
        {"section running past the file", playlistSection + 8, 0x80000000u},
        {"playlist count of 4 billion", playlistSection + 96 + 8, 0xffffffffu},
        {"playlist running past its section", mix + 8, 0x7ffffff0u},
        {"playlist shorter than its header", mix + 8, 4},
        {"item running past its playlist", item + 8, 0x10000000u},
        {"database header of 4 GB", 4, 0xffffffffu},
    };
    testutil::TempIPod ipod;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray damaged = bytes;
        put32(damaged, c.offset, c.value);
        // Every case must be caught as a bad format. None may be reported as reading past the end.
        EXPECT_EQ(readNumber(ipod, damaged), platform::ErrorNumber::InvalidFileFormat);
    }

    // A huge item count in a playlist only reads the items that are there.
    QByteArray manyItems = bytes;
    // Mix's item count at +16 is set to 4 billion. The read still succeeds with its three real
    // items: ids 1, 3 and 4 map to indices 0, 2 and 3. Updates stay disabled.
    put32(manyItems, mix + 16, 0xffffffffu);
    ipod.writeDatabase(manyItems);
    clsITunesDB db(ipod.root());
    db.parseDBFile();
    EXPECT_EQ(db.getPlaylist(2).songs, (QList<qint32>{0, 2, 3}));
    EXPECT_FALSE(db.isUpdateAllowed());

    // Not a database at all.
    EXPECT_EQ(readNumber(ipod, QByteArray("This is not an iPod database, just text.\n")),
              platform::ErrorNumber::InvalidFileFormat);
}
