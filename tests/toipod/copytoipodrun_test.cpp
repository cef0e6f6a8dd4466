// The Copy to iPod run on small iPods written by libgpod: the new songs with their edited tags in
// the database, libgpod reading them, their files byte for byte; the row and free-space refusals;
// a failing copy leaving the database as it was; the opening checks of the To iPod command.
#include "database/clsITunesDB.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "tests/support/fat32volume.h"
#include "tests/support/recordingprogress.h"
#include "tests/support/testutil.h"
#include "tests/topc/topcipod.h"
#include "toipod/copytoipodrun.h"
#include "toipod/importlist.h"
#include "toipod/mp3tagreader.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tools/mp3maker/mp3maker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// gtest finds this overload to show QString values in failed comparisons as quoted UTF-8 text
// instead of raw object bytes.
static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// TARVEX_TONE_DIR comes from the build; tone() copies files named tone-<letter>.mp3 out of it, so
// only the letters present there can be used.
const QString kToneDir = QStringLiteral(TARVEX_TONE_DIR);
// This text and kNoSpace are compared whole with the run's messages, so any change of wording has
// to be made here as well.
const QString kTooMany = QStringLiteral("Sorry, in this version of Tarvex you may only copy up to 5000 files at once!");
const QString kNoSpace = QStringLiteral("You would have less than 10MB free space after copying the files to your "
                                        "iPod.  Please select fewer songs or make some more free space first.");

// A reader that calls every file a song of 1 s; the files only have to exist.
class AnyFileReader : public IMP3TagReader {
public:
    // The file name is ignored, so every row gets the same tags; the usable flag lets
    // OpeningChecks make the reader report itself unusable.
    void setFileName(const QString &) override {}
    bool isWrapperUsable() override { return usable; }
    QString getTitle() override { return QStringLiteral("Any"); }
    QString getArtist() override { return {}; }
    QString getAlbum() override { return {}; }
    QString getGenre() override { return {}; }
    QString getBitrate() override { return QStringLiteral("128"); }
    QString getTrack() override { return QStringLiteral("1"); }
    qint32 getLength() override { return 1; }
    bool usable = true;
};

// One MB here is 2^20 bytes. The 419430-byte files below are 0.4 × 1048576 = 419430.4, truncated.
constexpr qint64 kMB = 1048576;

// The lambda captures the answer by value and ignores the path, so every probe of this run sees
// the same free space. std::nullopt gives the unknown case, which freeSpaceAllowed lets through.
CopyToIPodRun::FreeSpaceProbe freeBytes(std::optional<qint64> bytes)
{
    return [bytes](const QString &) { return bytes; };
}

// The song of the database with this title, -1 when none.
qint32 songTitled(clsITunesDB &db, const QString &title)
{
    // Linear scan that returns the first match, so titles within one test must differ. That is why
    // row 3, a second copy of first.mp3, is renamed before the run.
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        if (db.getSong(i).Title == title)
            return i;
    }
    return -1;
}

// m_pc holds the source files and is removed with the fixture; progress records each call of a run
// as one line of text, which the tests compare.
class CopyToIPodRunTest : public ::testing::Test {
protected:
    // A copy of a build-time tone with tags of its own.
    QString tone(const char *tone, const QString &name, const mp3maker::Tags &tags)
    {
        const QString target = m_pc.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::copy(kToneDir + QStringLiteral("/tone-%1.mp3").arg(QLatin1String(tone)), target));
        // Owner write is given so writeTags can rewrite the copy even when the copied tone is
        // read-only.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // ID3v2.4 with UTF-8 lets the non-ASCII title in the first test round-trip unchanged
        // through reader, database and libgpod.
        EXPECT_TRUE(mp3maker::writeTags(target, mp3maker::TagKind::ID3v24UTF8, tags));
        return target;
    }
    QString plainFile(const QString &name, qint64 bytes)
    {
        const QString target = m_pc.path() + QLatin1Char('/') + name;
        // The content is only repeated 'x' bytes, not MP3 data; it is used with AnyFileReader,
        // which never reads the file.
        testutil::writeFile(target, QByteArray(bytes, 'x'));
        return target;
    }

    QTemporaryDir m_pc;
    RecordingProgress progress;
};

TEST_F(CopyToIPodRunTest, EditedRowsBecomeSongsThatLibgpodReads)
{
    topctest::TopcIPod ipod;
    clsITunesDB &db = ipod.db();
    const qint32 before = db.nbrIPodSongs;
    // Tags are given as title, artist, album, genre, track; the track "2/10" is expected back as
    // track 2.
    const QString a = tone("a", QStringLiteral("first.mp3"), {"Morning", "Sunny", "Days", "Pop", "2/10"});
    const QString c = tone("c", QStringLiteral("second song.mp3"), {QStringLiteral("Caf\u00e9 \u65e5\u672c"), "Other", "", "", ""});
    const QString e = tone("e", QStringLiteral("third.mp3"), {"Evening", "Sunny", "Days", "Pop", "9"});

    ImportListModel list;
    // Row i of the list matches expected[i] below, which is how list.row(i) supplies each song's
    // length and bitrate.
    list.addImportRows({a, c, e, a});  // the same file twice is two songs
    ASSERT_EQ(list.rowCount(), 4);
    // The edits are per row: row 3 is the same file as row 0 but keeps album "Days", while row 2
    // gets both the new album and track 12.
    ASSERT_TRUE(list.setColumnValue({0, 2}, ImportColumn::Album, QStringLiteral("Edited Album")));
    ASSERT_TRUE(list.setColumnValue({3}, ImportColumn::Title, QStringLiteral("Morning Again")));
    ASSERT_TRUE(list.setColumnValue({2}, ImportColumn::Track, QStringLiteral("12")));

    CopyToIPodRun run(db, progress);
    // 1000 MB is far above the free-space margin, so only the copy itself can decide the outcome.
    run.setFreeSpaceProbe(freeBytes(1000 * kMB));
    const CopyToIPodOutcome outcome = run.run(list);
    ASSERT_TRUE(outcome.result.succeeded) << outcome.result.message.text.toStdString();
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(outcome.refusals.isEmpty());
    EXPECT_EQ(outcome.totalFiles, 4);
    // The bytes summed, then rounded: 0.09 + 0.14 + 0.57 + 0.09 MB make 1.
    EXPECT_EQ(outcome.totalData, 1);
    EXPECT_EQ(db.nbrIPodSongs, before + 4);

    struct Expected {
        QString title, artist, album, genre;
        qint32 track;
        QString source;
    };
    // The second song had an empty track tag, so 0 is expected for it.
    const Expected expected[] = {
        {"Morning", "Sunny", "Edited Album", "Pop", 2, a},
        {QStringLiteral("Caf\u00e9 \u65e5\u672c"), "Other", "", "", 0, c},
        {"Evening", "Sunny", "Edited Album", "Pop", 12, e},
        {"Morning Again", "Sunny", "Days", "Pop", 2, a},
    };
    // The database is read a second time, independently through libgpod, to prove the written file
    // is one libgpod accepts. The null error pointer means no error text is collected.
    const std::optional<gpodpeer::PeerDatabase> peer = gpodpeer::readDatabase(ipod.root(), nullptr);
    ASSERT_TRUE(peer);
    QStringList copiedNames;
    for (int i = 0; i < 4; ++i) {
        const Expected &want = expected[i];
        SCOPED_TRACE(want.title.toStdString());
        // Songs are looked up by title because the test does not fix their order in the database.
        const qint32 index = songTitled(db, want.title);
        ASSERT_GE(index, 0);
        const clsSong &song = db.getSong(index);
        EXPECT_EQ(song.Artist, want.artist);
        EXPECT_EQ(song.Album, want.album);
        EXPECT_EQ(song.Genre, want.genre);
        EXPECT_EQ(song.trackNbr, want.track);
        EXPECT_EQ(song.length, list.row(i).actualLength);
        const std::optional<QString> file = platform::resolveIPodPath(ipod.root(), song.filename);
        ASSERT_TRUE(file);
        // Copied songs must land in one of the iPod's Music/F folders rather than keep their
        // source path.
        EXPECT_TRUE(file->contains(QStringLiteral("/iPod_Control/Music/F"))) << file->toStdString();
        EXPECT_EQ(testutil::readFile(*file), testutil::readFile(want.source));
        // The run reports one progress line per copied file, named by its source file, in row
        // order.
        copiedNames << QStringLiteral("line ") + QFileInfo(want.source).fileName();

        const auto seen = std::find_if(peer->songs.begin(), peer->songs.end(),
                                       [&want](const gpodpeer::PeerSong &s) { return s.title == want.title; });
        ASSERT_NE(seen, peer->songs.end());
        EXPECT_EQ(seen->artist, want.artist);
        EXPECT_EQ(seen->album, want.album);
        EXPECT_EQ(seen->trackNr, want.track);
        EXPECT_EQ(seen->sizeBytes, quint32(QFileInfo(want.source).size()));
        // libgpod gives length in milliseconds while the import row holds seconds.
        EXPECT_EQ(seen->lengthMs, list.row(i).actualLength * 1000);
        EXPECT_EQ(seen->bitrate, list.cell(i, ImportColumn::Bitrate).toInt());
    }
    // The progress log shows the database write announced before the file transfer starts.
    const QStringList head{QStringLiteral("setup 7 Copying files to iPod"),
                           QStringLiteral("section Adding selected songs to iPod..."),
                           QStringLiteral("line Writing changes to iPod database..."), QStringLiteral("begin"),
                           QStringLiteral("line Transferring files to iPod...")};
    // The end call carries the file count, the rounded MB total and a final 1.
    EXPECT_EQ(progress.calls, head + copiedNames + QStringList{QStringLiteral("end 4 %1 1").arg(outcome.totalData)});
}

TEST_F(CopyToIPodRunTest, RowLimitAndFreeSpaceRefuseBeforeAnythingIsQueued)
{
    topctest::TopcIPod ipod;
    clsITunesDB &db = ipod.db();
    // The database bytes are kept so the refusals can be shown to have written nothing.
    const QByteArray database = testutil::readFile(db.databasePath());
    AnyFileReader reader;
    ImportListModel list(&reader);
    const QString small = plainFile(QStringLiteral("small.mp3"), 419430);  // 0.4 MB
    QStringList paths;
    // The same path is added 5000 times; duplicates are accepted as separate rows.
    for (int i = 0; i < 5000; ++i)
        paths << small;
    list.addImportRows(paths);
    ASSERT_EQ(list.rowCount(), 5000);
    // 5000 rows of 0.4 MB count as 0 MB: the running total is made whole after each.
    EXPECT_EQ(importListSizeMB(list), 0);

    // Exactly 5000 rows pass the row check and meet the free-space check.
    CopyToIPodRun run(db, progress);
    // With 0 MB to copy, 9 MB free is still under the 10 MB that must remain, so the refusal is
    // about space.
    run.setFreeSpaceProbe(freeBytes(9 * kMB));
    CopyToIPodOutcome outcome = run.run(list);
    EXPECT_FALSE(outcome.result.succeeded);
    EXPECT_EQ(outcome.result.step, UpdateStep::NotEnoughSpace);
    EXPECT_EQ(outcome.result.message.kind, MessageKind::Information);
    EXPECT_EQ(outcome.result.message.text, kNoSpace);

    // The 5001st row breaks the row limit; with ample space set, the refusal must now come from
    // the row count.
    ASSERT_TRUE(list.addImportRow(small));
    run.setFreeSpaceProbe(freeBytes(1000 * kMB));
    outcome = run.run(list);
    EXPECT_FALSE(outcome.result.succeeded);
    EXPECT_EQ(outcome.result.step, UpdateStep::TooManySongs);
    EXPECT_EQ(outcome.result.message.kind, MessageKind::Information);
    EXPECT_EQ(outcome.result.message.text, kTooMany);

    EXPECT_FALSE(outcome.written);
    // Neither refused run reported any progress, so both checks ran before anything was queued.
    EXPECT_TRUE(progress.calls.isEmpty());
    EXPECT_EQ(testutil::readFile(db.databasePath()), database);
    EXPECT_EQ(list.rowCount(), 5001);  // the list stays as it was
}

TEST(CopyToIPodChecks, LimitsAtTheirEdges)
{
    // The limit is inclusive: 5000 rows pass and 5001 do not.
    EXPECT_TRUE(rowCountAllowed(0));
    EXPECT_TRUE(rowCountAllowed(5000));
    EXPECT_FALSE(rowCountAllowed(5001));
    struct Case {
        std::optional<double> freeMB;
        qint32 listMB;
        bool allowed;
    };
    // Free space must be at least the list size plus 10 MB: 110.0 vs 100 passes, 109.9 fails, 10.0
    // vs 0 passes, 9.99 fails. Unknown space passes even for 100000 MB.
    for (const Case c : {Case{110.5, 100, true}, Case{109.9, 100, false}, Case{110.0, 100, true}, Case{10.0, 0, true},
                         Case{9.99, 0, false}, Case{std::nullopt, 100000, true}}) {
        std::optional<qint64> freeBytes;
        if (c.freeMB)
            freeBytes = qint64(*c.freeMB * 1048576);
        EXPECT_EQ(freeSpaceAllowed(freeBytes, c.listMB), c.allowed) << c.freeMB.value_or(-1) << " " << c.listMB;
    }
}

TEST_F(CopyToIPodRunTest, FreeSpaceCountsEveryRowInWholeMegabytes)
{
    topctest::TopcIPod ipod;
    AnyFileReader reader;
    ImportListModel list(&reader);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(list.addImportRow(plainFile(QStringLiteral("big%1.mp3").arg(i), 50 * kMB)));
    EXPECT_EQ(importListSizeMB(list), 100);
    CopyToIPodRun run(ipod.db(), progress);
    // 109.9 MB free with 100 MB to copy is refused; 110.5 MB goes on.
    run.setFreeSpaceProbe(freeBytes(qint64(109.9 * kMB)));
    EXPECT_EQ(run.run(list).result.step, UpdateStep::NotEnoughSpace);
    run.setFreeSpaceProbe(freeBytes(qint64(110.5 * kMB)));
    const CopyToIPodOutcome outcome = run.run(list);
    EXPECT_TRUE(outcome.result.succeeded) << outcome.result.message.text.toStdString();
    EXPECT_EQ(outcome.totalData, 100);

    // The report sums the bytes before it rounds: three files of 0.4 MB are 1 MB there, though
    // the space check counts them as nothing.
    ImportListModel small(&reader);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(small.addImportRow(plainFile(QStringLiteral("small%1.mp3").arg(i), 419430)));
    EXPECT_EQ(importListSizeMB(small), 0);
    const CopyToIPodOutcome smallOutcome = run.run(small);
    EXPECT_TRUE(smallOutcome.result.succeeded) << smallOutcome.result.message.text.toStdString();
    // 3 × 419430 = 1258290 bytes, about 1.2 MB, which the report rounds to 1.
    EXPECT_EQ(smallOutcome.totalData, 1);
}

TEST_F(CopyToIPodRunTest, FailingCopyLeavesTheDatabaseAsItWas)
{
    topctest::TopcIPod ipod;
    clsITunesDB &db = ipod.db();
    const QByteArray database = testutil::readFile(db.databasePath());
    const qint32 before = db.nbrIPodSongs;
    ImportListModel list;
    const QString a = tone("a", QStringLiteral("one.mp3"), {"One", "", "", "", ""});
    const QString c = tone("c", QStringLiteral("two.mp3"), {"Two", "", "", "", ""});
    list.addImportRows({a, c});

    // The second song file's copy onto the iPod fails.
    int copies = 0;
    // The hook fails only Copy operations on paths ending in two.mp3. The increment counts each
    // such call and is always positive, so it never changes the hook's answer.
    platform::setFaultHook([&copies](platform::FileOp op, const QString &path) {
        return op == platform::FileOp::Copy && path.endsWith(QLatin1String("two.mp3")) && ++copies > 0;
    });
    CopyToIPodRun run(db, progress);
    run.setFreeSpaceProbe(freeBytes(1000 * kMB));
    CopyToIPodOutcome outcome = run.run(list);
    // The hook is cleared before the second run, which copies two.mp3 again and would otherwise
    // fail the same way.
    platform::setFaultHook({});
    EXPECT_FALSE(outcome.result.succeeded);
    EXPECT_EQ(outcome.result.step, UpdateStep::CopySongFile);
    EXPECT_FALSE(outcome.result.message.isEmpty());
    EXPECT_FALSE(outcome.written);
    // A positive count shows the failure came from the hooked copy and not from some other step.
    EXPECT_GT(copies, 0);
    // The log must not hold the end call a finished two-song run would make.
    EXPECT_FALSE(progress.calls.contains(QStringLiteral("end 2 0 1")));
    // The database file on disk is byte for byte the same as before the failed run.
    EXPECT_EQ(testutil::readFile(db.databasePath()), database);

    // Nothing of that run stays queued: the next run adds its own list only.
    ImportListModel next;
    next.addImportRows({c});
    // The same run object is reused. "One" must be absent, which shows the failed run's songs did
    // not stay in the database held in memory.
    outcome = run.run(next);
    ASSERT_TRUE(outcome.result.succeeded) << outcome.result.message.text.toStdString();
    EXPECT_EQ(db.nbrIPodSongs, before + 1);
    EXPECT_GE(songTitled(db, QStringLiteral("Two")), 0);
    EXPECT_EQ(songTitled(db, QStringLiteral("One")), -1);
}

TEST_F(CopyToIPodRunTest, EmptyListGoesThroughWithNothingWritten)
{
    topctest::TopcIPod ipod;
    const QByteArray database = testutil::readFile(ipod.db().databasePath());
    ImportListModel list;
    CopyToIPodRun run(ipod.db(), progress);
    run.setFreeSpaceProbe(freeBytes(100 * kMB));
    const CopyToIPodOutcome outcome = run.run(list);
    EXPECT_TRUE(outcome.result.succeeded);
    EXPECT_FALSE(outcome.written);
    // An empty list still ends the progress with zero files and 0 MB.
    EXPECT_EQ(progress.calls.last(), QStringLiteral("end 0 0 1"));
    EXPECT_EQ(testutil::readFile(ipod.db().databasePath()), database);
}

TEST_F(CopyToIPodRunTest, OpeningChecks)
{
    topctest::TopcIPod ipod;
    AnyFileReader reader;
    // Both the database and the tag reader are checked here; a usable reader on a normal iPod
    // passes.
    EXPECT_TRUE(checkToIPodCommand(ipod.db(), reader).succeeded);

    reader.usable = false;
    UpdateResult refused = checkToIPodCommand(ipod.db(), reader);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.step, UpdateStep::TagReaderMissing);
    EXPECT_EQ(refused.message.kind, MessageKind::Error);
    // The message is checked in parts: its opening, the library it names, and the CRLF that
    // follows the '!'.
    EXPECT_TRUE(refused.message.text.startsWith(QStringLiteral("To copy music to your iPod, you must have ")));
    EXPECT_TRUE(refused.message.text.contains(QStringLiteral("TagLib")));
    EXPECT_TRUE(refused.message.text.contains(QStringLiteral("!\r\n")));

    // The guard comes first: a Shuffle is refused before the reader is asked.
    ipod.db().isIPodShuffle = true;
    refused = checkToIPodCommand(ipod.db(), reader);
    // The reader is still unusable here, yet the step reported is IPodShuffle, so the Shuffle
    // check runs first.
    EXPECT_EQ(refused.step, UpdateStep::IPodShuffle);
    EXPECT_EQ(refused.message.text,
              QStringLiteral("Sorry, iPod Shuffles are not currently supported for adding or removing music!"));
}

TEST_F(CopyToIPodRunTest, OnFat32WhereTheFreeSpaceIsUnknown)
{
    // This test is about the real file system: without fusefat it fails rather than skips.
    ASSERT_EQ(testutil::Fat32Volume::unavailableReason(), QString());
    testutil::Fat32Volume volume;
    ASSERT_EQ(volume.create(), QString());
    const QString root = volume.mountPoint();
    // libgpod writes the database in an ordinary folder; it is copied onto the volume.
    QTemporaryDir written;
    // The database libgpod writes here holds 5 songs; adding one song gives the 6 checked at the
    // end.
    gpodpeer::PeerDatabase peer = gpodpeer::makeVariedDatabase(5, 3);
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(written.path(), peer, {}, &error)) << error.toStdString();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/iPod_Control/iTunes")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/iPod_Control/Music")));
    // Only iTunesDB is copied across; the Music folder starts empty, so the run must create the F
    // folder it copies into.
    ASSERT_TRUE(QFile::copy(written.path() + QStringLiteral("/iPod_Control/iTunes/iTunesDB"),
                            root + QStringLiteral("/iPod_Control/iTunes/iTunesDB")));
    clsITunesDB db(root);
    // parseDBFile must run before the copy so the existing songs are kept when the database is
    // written again.
    db.parseDBFile();
    EXPECT_EQ(ipodFreeSpace(root), std::nullopt);  // fusefat reports no sizes

    ImportListModel list;
    const QString a = tone("a", QStringLiteral("fat.mp3"), {"On FAT", "Disk", "", "", "4"});
    list.addImportRows({a});
    // No probe is set, so the run asks ipodFreeSpace, which gives nullopt on this volume; unknown
    // space is let through.
    CopyToIPodRun run(db, progress);  // the file system's own answer
    const CopyToIPodOutcome outcome = run.run(list);
    ASSERT_TRUE(outcome.result.succeeded) << outcome.result.message.text.toStdString();
    const qint32 index = songTitled(db, QStringLiteral("On FAT"));
    ASSERT_GE(index, 0);
    const std::optional<QString> file = platform::resolveIPodPath(root, db.getSong(index).filename);
    ASSERT_TRUE(file);
    EXPECT_EQ(testutil::readFile(*file), testutil::readFile(a));
    const std::optional<gpodpeer::PeerDatabase> seen = gpodpeer::readDatabase(root, &error);
    ASSERT_TRUE(seen) << error.toStdString();
    EXPECT_EQ(seen->songs.size(), 6);
    // The new song is appended after the existing ones.
    EXPECT_EQ(seen->songs.last().title, QStringLiteral("On FAT"));
    // The volume is unmounted before it is checked, so the check sees every write made by the run.
    volume.unmount();
    EXPECT_EQ(volume.check(), QString());
}

}  // namespace
