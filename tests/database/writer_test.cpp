// Adding and removing songs: the new database keeps every section, libgpod (an independent reader)
// sees exactly the intended songs and playlists, and the previous database stays as the backup.
#include "database/clsITunesDB.h"
#include "database/updateguard.h"
#include "platform/ipodpath.h"
#include "tests/support/dbcheck.h"
#include "tests/support/testutil.h"
#include "tools/dbbuilder/dbbuilder.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Lists the type of each section dbcheck finds, in order. Comparing these lists before and after
// an update shows no section was dropped, added or reordered.
QList<qint32> sectionTypes(const QByteArray &bytes)
{
    QList<qint32> types;
    for (const dbcheck::Section &section : dbcheck::sectionsOf(bytes))
        types.append(section.type);
    return types;
}

// Every length and count in the new file's headers is true.
void expectSoundLayout(const QByteArray &bytes)
{
    const QStringList problems = dbcheck::layoutProblems(bytes);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// What our reader and libgpod see must agree, song for song and playlist for playlist.
void expectPeerAgrees(clsITunesDB &db, const QString &root)
{
    const QStringList disagreements = dbcheck::peerDisagreements(db, root);
    EXPECT_TRUE(disagreements.isEmpty()) << disagreements.join(QLatin1Char('\n')).toStdString();
}

// Turns song indices into their unsigned IDs, so checks that remain valid after indices shift can
// compare by ID.
QList<quint32> idsOf(clsITunesDB &db, const QList<qint32> &indices)
{
    QList<quint32> ids;
    for (qint32 index : indices)
        ids.append(quint32(db.getSong(index).ID));
    return ids;
}

// Where the fixture's database comes from: the builder's two old layouts, or a database written
// through libgpod.
enum class Source { Old12, Old13, Libgpod };

struct Fixture {
    testutil::TempIPod ipod;
    // Declared after ipod, so the temporary root already exists when db is constructed.
    clsITunesDB db{ipod.root()};

    explicit Fixture(Source source)
    {
        if (source == Source::Libgpod) {
            gpodpeer::PeerDatabase peer = gpodpeer::makeVariedDatabase(40, 3);
            QString error;
            // Forty songs from libgpod; these tests rely on no particular song or playlist in it.
            EXPECT_TRUE(gpodpeer::writeDatabase(ipod.root(), peer, {5, 39, 20, 6}, &error)) << error.toStdString();
        } else {
            QList<dbbuilder::BuiltSong> songs;
            for (int id = 1; id <= 12; ++id)
                songs.append(dbbuilder::sampleSong(id));
            dbbuilder::BuiltPlaylist podcasts{QStringLiteral("Podcasts"), {3, 4, 9}};
            podcasts.podcast = true;
            // Twelve songs and three playlists, one of them flagged as podcasts and one empty, so
            // removals meet a podcast playlist and an empty one.
            ipod.writeDatabase(dbbuilder::buildDatabase(
                songs, {{QStringLiteral("Mix"), {2, 3, 4, 12}}, podcasts, {QStringLiteral("Empty"), {}}},
                source == Source::Old12 ? dbbuilder::Layout::Old12 : dbbuilder::Layout::Old13));
            // On-The-Go lists song positions 5, 2 and 11, rather than IDs.
            testutil::writeFile(ipod.itunesFolder() + QStringLiteral("/OTGPlaylistInfo"), dbbuilder::buildOnTheGo({5, 2, 11}));
        }
        // Every song's file exists, so that removals have something to delete.
        db.parseDBFile();
        // Gives each song a file with distinct contents, so a removal has something to delete and
        // a test can tell which file is which.
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
            testutil::writeFile(songFile(db.getSong(i)), QByteArray("audio of ") + QByteArray::number(i));
    }

    // Where a song's file really is: the database names it without regard to case.
    QString songFile(const clsSong &song) const { return platform::resolveIPodPath(ipod.root(), song.filename).value(); }
    QString backupPath() const { return ipod.itunesFolder() + QStringLiteral("/itunesdb.txBackup"); }
    // Lists files under the root that carry the staged ".tarvex-" marker. It should be empty after
    // a successful update.
    QStringList leftovers() const
    {
        QStringList found;
        for (QDirIterator it(ipod.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.contains(QLatin1String(".tarvex-")))
                found.append(path);
        }
        return found;
    }
};

// Gives each parameter a readable suffix in the generated test names.
const char *sourceName(Source source)
{
    switch (source) {
    case Source::Old12: return "Old12";
    case Source::Old13: return "Old13";
    case Source::Libgpod: return "Libgpod";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

}  // namespace

class WriterSources : public ::testing::TestWithParam<Source> {};

TEST_P(WriterSources, removesFirstLastAdjacentAndRepeatedSongs)
{
    Fixture f(GetParam());
    const QByteArray before = f.ipod.readDatabase();
    expectSoundLayout(before);
    const QList<qint32> sectionsBefore = sectionTypes(before);
    const qint32 last = f.db.nbrIPodSongs - 1;
    QList<qint32> selection{last, 0, 4, 5, 4, 6};  // unordered, 4 twice, 4-5-6 adjacent
    QSet<quint32> removedIDs;
    QStringList removedFiles;
    QStringList lines;
    // IDs and file paths are recorded before the removal, because the indices shift once songs are
    // gone.
    for (qint32 index : selection) {
        removedIDs.insert(quint32(f.db.getSong(index).ID));
        removedFiles.append(f.songFile(f.db.getSong(index)));
    }
    QList<qint32> remaining;
    // The IDs expected to remain, in their original order.
    for (qint32 i = 0; i < f.db.nbrIPodSongs; ++i) {
        if (!removedIDs.contains(quint32(f.db.getSong(i).ID)))
            remaining.append(f.db.getSong(i).ID);
    }
    QObject::connect(&f.db, &clsITunesDB::songDeleted, [&lines](const QString &line) { lines.append(line); });
    const qint32 songsBefore = f.db.nbrIPodSongs;
    // After sorting, index 0 is removed first, so its "Artist - Title" line is the first report
    // line.
    const QString firstLine = f.db.getSong(0).Artist + QStringLiteral(" - ") + f.db.getSong(0).Title;

    const UpdateResult removed = f.db.removeSongsFromIPod(selection);
    ASSERT_TRUE(removed.succeeded) << removed.message.text.toStdString();
    // The selection is sorted and deduplicated in place: {last, 0, 4, 5, 4, 6} becomes {0, 4, 5,
    // 6, last}.
    EXPECT_EQ(selection, (QList<qint32>{0, 4, 5, 6, last}));
    EXPECT_TRUE(removed.message.isEmpty()) << removed.message.text.toStdString();
    EXPECT_EQ(removed.step, UpdateStep::None);

    // Five report lines, then the four closing ones.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], firstLine);
    // The first five lines are one per removed song. After them come a blank line, then the three
    // closing lines.
    EXPECT_EQ(lines.mid(5), (QStringList{QString(), QStringLiteral("Writing changes to iPod database..."),
                                         QStringLiteral("Creating iTunesDB backup..."), QStringLiteral("Process complete!")}));

    // The database was read again: the songs are gone from the list and from every playlist.
    EXPECT_EQ(f.db.nbrIPodSongs, songsBefore - 5);
    QList<qint32> ids;
    for (qint32 i = 0; i < f.db.nbrIPodSongs; ++i)
        ids.append(f.db.getSong(i).ID);
    EXPECT_EQ(ids, remaining);
    for (qint32 slot = 0; slot < f.db.nbrIPodPlaylists; ++slot) {
        for (quint32 id : idsOf(f.db, f.db.getPlaylist(slot).songs))
            EXPECT_FALSE(removedIDs.contains(id)) << slot;
    }
    // The master playlist holds every remaining song.
    EXPECT_EQ(f.db.getPlaylist(0).songs.size(), f.db.nbrIPodSongs);
    EXPECT_TRUE(f.db.isUpdateAllowed()) << f.db.updateDisallowedReason().toStdString();

    const QByteArray after = f.ipod.readDatabase();
    expectSoundLayout(after);
    // The same sections, in the same order, as the database had before.
    EXPECT_EQ(sectionTypes(after), sectionsBefore);
    // The backup holds exactly the database as it was before the removal.
    EXPECT_EQ(testutil::readFile(f.backupPath()), before);
    for (const QString &file : std::as_const(removedFiles))
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    // The song now at index 0 was not selected, so its file is still there.
    EXPECT_TRUE(QFile::exists(f.songFile(f.db.getSong(0))));
    EXPECT_TRUE(f.leftovers().isEmpty()) << f.leftovers().join(QLatin1Char(' ')).toStdString();
    expectPeerAgrees(f.db, f.ipod.root());
}

TEST_P(WriterSources, addsSongsBehindTheOldOnes)
{
    Fixture f(GetParam());
    const QByteArray before = f.ipod.readDatabase();
    const qint32 songsBefore = f.db.nbrIPodSongs;
    // The added songs must get this ID and the one after it, in the order they were queued.
    const qint32 firstNewID = f.db.nextSongID();
    QTemporaryDir source;
    QStringList copied;
    // Records the file names reported as each song is copied.
    QObject::connect(&f.db, &clsITunesDB::songFileCopying, [&copied](const QString &name) { copied.append(name); });
    for (int i = 0; i < 2; ++i) {
        clsSong song;
        // Non-ASCII characters in the title, and an empty artist on the second song, test how text
        // is written.
        song.Title = QStringLiteral("New song %1 – ünïcode").arg(i);
        song.Artist = i == 0 ? QStringLiteral("Someone") : QString();
        song.filename = source.path() + QStringLiteral("/new%1.mp3").arg(i);
        testutil::writeFile(song.filename, QByteArray(1000 + i, char('a' + i)));
        song.filesize = 1000 + i;
        song.length = 61 + i;
        song.trackNbr = 3;
        const UpdateResult queued = f.db.addSongToWriteList(song);
        EXPECT_TRUE(queued.succeeded && queued.message.isEmpty()) << queued.message.text.toStdString();
    }
    clsSong untitled;
    untitled.filename = QStringLiteral("/nowhere/untitled.mp3");
    // A song with no title is refused while queueing, so it never enters the write list. Only two
    // copies are reported below.
    const UpdateResult refused = f.db.addSongToWriteList(untitled);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.step, UpdateStep::NoTitle);
    EXPECT_EQ(refused.message.kind, MessageKind::Warning);
    EXPECT_EQ(refused.message.text,
              QStringLiteral("No title could be found in the file: /nowhere/untitled.mp3!  This song will not be added to the iPod"));
    EXPECT_EQ(refused.file, untitled.filename);

    const UpdateResult written = f.db.writeChangesToFile();
    ASSERT_TRUE(written.succeeded) << written.message.text.toStdString();
    EXPECT_TRUE(written.message.isEmpty());
    EXPECT_EQ(copied, (QStringList{QStringLiteral("new0.mp3"), QStringLiteral("new1.mp3")}));
    // Read again to see what the write produced on disk.
    f.db.parseDBFile();

    ASSERT_EQ(f.db.nbrIPodSongs, songsBefore + 2);
    for (int i = 0; i < 2; ++i) {
        const clsSong &song = f.db.getSong(songsBefore + i);
        EXPECT_EQ(song.ID, firstNewID + i);
        EXPECT_EQ(song.Title, QStringLiteral("New song %1 – ünïcode").arg(i));
        EXPECT_EQ(song.fileType, QStringLiteral("MPEG audio file"));
        EXPECT_EQ(song.length, 61 + i);
        // The database names new files with backslashes and a lower-case ipod_control, followed by
        // an F folder.
        EXPECT_TRUE(song.filename.startsWith(QStringLiteral("\\ipod_control\\Music\\F")));
        EXPECT_TRUE(song.filename.endsWith(QStringLiteral("\\%1.mp3").arg(firstNewID + i)));
        const int folder = song.filename.mid(22, 2).toInt();
        EXPECT_TRUE(folder >= 0 && folder <= 18) << folder;
        // Each added file holds exactly its source's bytes, 1000 + i copies of one letter.
        EXPECT_EQ(testutil::readFile(f.songFile(song)), QByteArray(1000 + i, char('a' + i)));
    }
    QList<qint32> master = f.db.getPlaylist(0).songs;
    EXPECT_EQ(master.size(), songsBefore + 2);
    EXPECT_EQ(testutil::readFile(f.backupPath()), before);
    expectSoundLayout(f.ipod.readDatabase());
    EXPECT_TRUE(f.leftovers().isEmpty());
    expectPeerAgrees(f.db, f.ipod.root());
}

INSTANTIATE_TEST_SUITE_P(AllSources, WriterSources, ::testing::Values(Source::Old12, Source::Old13, Source::Libgpod),
                         [](const ::testing::TestParamInfo<Source> &param) { return std::string(sourceName(param.param)); });

TEST(Writer, podcastsLoseRemovedSongsAndOnTheGoFollows)
{
    Fixture f(Source::Old13);
    // Songs with IDs 4 and 12 are at slots 3 and 11; the Podcasts playlist holds IDs 3, 4, 9.
    QList<qint32> selection{3, 11};
    ASSERT_TRUE(f.db.removeSongsFromIPod(selection).succeeded);
    const clsPlaylist &podcasts = f.db.getPlaylist(3);
    ASSERT_EQ(podcasts.Title, QStringLiteral("Podcasts"));
    EXPECT_EQ(idsOf(f.db, podcasts.songs), (QList<quint32>{3, 9}));
    // The playlist header keeps its item count (at 16) and total length (at 8) in step with the
    // buffer.
    EXPECT_EQ(dbcheck::u32(podcasts.dataBuffer, 16), 2u);
    EXPECT_EQ(dbcheck::u32(podcasts.dataBuffer, 8), quint32(podcasts.dataBuffer.size()));
    // On-The-Go held positions 5, 2, 11: 11 was removed, 5 moves down to 4, 2 stays.
    EXPECT_EQ(f.db.getPlaylist(1).songs, (QList<qint32>{4, 2}));
    // Slot 2 is "Mix", with IDs 2, 3, 4 and 12. Removing IDs 4 and 12 leaves 2 and 3.
    EXPECT_EQ(idsOf(f.db, f.db.getPlaylist(2).songs), (QList<quint32>{2, 3}));
}

TEST(Writer, emptySelectionAndChangedDatabaseTouchNothing)
{
    Fixture f(Source::Old12);
    const QByteArray before = f.ipod.readDatabase();
    QList<qint32> none;
    // Removing an empty selection, and writing when nothing is queued, both report NothingToDo
    // with no message. Neither makes a backup.
    for (const UpdateResult &nothing : {f.db.removeSongsFromIPod(none), f.db.writeChangesToFile()}) {
        EXPECT_FALSE(nothing.succeeded);
        EXPECT_EQ(nothing.step, UpdateStep::NothingToDo);
        EXPECT_TRUE(nothing.message.isEmpty()) << nothing.message.text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(f.backupPath()));

    // One extra byte is enough for the update to see the file as changed.
    f.ipod.writeDatabase(before + QByteArray(1, '\0'));  // someone else wrote the database
    QList<qint32> one{1};
    const UpdateResult changed = f.db.removeSongsFromIPod(one);
    EXPECT_FALSE(changed.succeeded);
    EXPECT_EQ(changed.step, UpdateStep::DatabaseChanged);
    EXPECT_EQ(changed.message.kind, MessageKind::Information);
    EXPECT_EQ(changed.message.text,
              QStringLiteral("The iPod's database seems to have been modified since Tarvex was opened.  Make sure all iPod "
                             "programs are closed (especially iTunes) and press F5 to read it again."));
    EXPECT_EQ(f.ipod.readDatabase(), before + QByteArray(1, '\0'));
    // The refused removal deleted no song file and made no backup.
    EXPECT_TRUE(QFile::exists(f.songFile(f.db.getSong(1))));
    EXPECT_FALSE(QFile::exists(f.backupPath()));
}

TEST(Writer, songFileOutsideTheIPodIsNeverDeleted)
{
    testutil::TempIPod ipod;
    QTemporaryDir outside;
    const QString victim = outside.path() + QStringLiteral("/keep.mp3");
    testutil::writeFile(victim, "precious");
    dbbuilder::BuiltSong song = dbbuilder::sampleSong(1);
    // Ten ".." parts climb above the root, then the victim's absolute path follows with ':' as the
    // separator, so the location resolves outside the iPod.
    song.location = QStringLiteral(":..:..:..:..:..:..:..:..:..:..") + QString(victim).replace(QLatin1Char('/'), QLatin1Char(':'));
    ipod.writeDatabase(dbbuilder::buildDatabase({song, dbbuilder::sampleSong(2)}, {}, dbbuilder::Layout::Old12));
    clsITunesDB db(ipod.root());
    db.parseDBFile();
    QStringList lines;
    QObject::connect(&db, &clsITunesDB::songDeleted, [&lines](const QString &line) { lines.append(line); });
    QList<qint32> selection{0};
    EXPECT_TRUE(db.removeSongsFromIPod(selection).succeeded);
    EXPECT_EQ(testutil::readFile(victim), QByteArray("precious"));
    EXPECT_TRUE(lines.value(0).endsWith(QStringLiteral("(file not deleted: it lies outside the iPod)")));
    // The song leaves the database even though its file is kept.
    EXPECT_EQ(db.nbrIPodSongs, 1);
}

TEST(Writer, swapCutOffBetweenTheRenamesIsFinishedByTheNextRead)
{
    Fixture f(Source::Old12);
    const QByteArray old = f.ipod.readDatabase();
    QList<qint32> selection{2};
    ASSERT_TRUE(f.db.removeSongsFromIPod(selection).succeeded);
    const QByteArray updated = f.ipod.readDatabase();

    // The state a pulled cable leaves between "database -> backup" and "new -> database".
    const QString database = f.ipod.databasePath();
    // Recreates the state after the first rename only: the backup holds the old database and the
    // updated file sits under the staged name.
    ASSERT_TRUE(QFile::remove(f.backupPath()));
    ASSERT_TRUE(QFile::rename(database, database + QStringLiteral(".tarvex-new")));
    testutil::writeFile(f.backupPath(), old);

    clsITunesDB again(f.ipod.root());
    again.parseDBFile();
    // The read completes the swap: the updated file becomes the database and the backup keeps the
    // old one. Twelve songs minus one leaves 11.
    EXPECT_EQ(f.ipod.readDatabase(), updated);
    EXPECT_FALSE(QFile::exists(database + QStringLiteral(".tarvex-new")));
    EXPECT_EQ(testutil::readFile(f.backupPath()), old);
    EXPECT_EQ(again.nbrIPodSongs, 11);
}

TEST(Writer, updateGuardNamesWhyACommandIsRefused)
{
    Fixture f(Source::Old12);
    const UpdateResult passed = checkUpdateGuard(f.db, UpdateCommand::Delete);
    EXPECT_TRUE(passed.succeeded);
    EXPECT_TRUE(passed.message.isEmpty());

    // Set directly, so the guard's Shuffle refusal is tested without a Shuffle database.
    f.db.isIPodShuffle = true;
    const UpdateResult deleting = checkUpdateGuard(f.db, UpdateCommand::Delete);
    const UpdateResult adding = checkUpdateGuard(f.db, UpdateCommand::ToIPod);
    EXPECT_FALSE(deleting.succeeded);
    EXPECT_FALSE(adding.succeeded);
    EXPECT_EQ(deleting.step, UpdateStep::IPodShuffle);
    EXPECT_EQ(deleting.message.kind, MessageKind::Information);
    EXPECT_EQ(adding.message.kind, MessageKind::Information);
    // The two commands refuse with slightly different wordings, so each text is checked on its
    // own.
    EXPECT_EQ(deleting.message.text, QStringLiteral("Sorry, iPod Shuffles are not currently supported for adding/removing music!"));
    EXPECT_EQ(adding.message.text, QStringLiteral("Sorry, iPod Shuffles are not currently supported for adding or removing music!"));

    // A database that did not read as expected is refused before the Shuffle test.
    dbbuilder::BuildOptions options;
    // A wrong tag on the master playlist makes the database read as not updatable.
    options.masterPlaylistTag = "mhyx";
    f.ipod.writeDatabase(dbbuilder::buildDatabase({dbbuilder::sampleSong(1)}, {}, dbbuilder::Layout::Old12, options));
    f.db.parseDBFile();
    // Shuffle is set again after the read, so this shows the disallowed check comes before the
    // Shuffle check.
    f.db.isIPodShuffle = true;
    const UpdateResult disallowed = checkUpdateGuard(f.db, UpdateCommand::ToIPod);
    EXPECT_FALSE(disallowed.succeeded);
    EXPECT_EQ(disallowed.step, UpdateStep::UpdatesDisallowed);
    EXPECT_EQ(disallowed.message.kind, MessageKind::Warning);
    EXPECT_EQ(disallowed.message.text, f.db.getUpdateDisallowedMessage());
}
