// Updates in the face of databases that are wrong on purpose or by accident: song locations that
// name the database or the program's own files, song folders that are links leading off the iPod,
// two songs sharing one file, IDs of 2^31 and above, playlists whose title is not their first
// string record, a file name an add would take from an existing song, and a change made on disk
// between the read and the write. Each case checks the files afterwards, not only the database.
#include "database/clsITunesDB.h"
#include "platform/ipodpath.h"
#include "platform/programfolder.h"
#include "platform/testing/scriptedmessagebox.h"
#include "tools/dbbuilder/dbbuilder.h"
#include "tests/support/dbcheck.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The exact text an update reports when the database on disk no longer matches what was read; two
// tests compare against it for equality, so any change to the wording must be made here as well.
const QString kChangedOnDisk = QStringLiteral(
    "The iPod's database seems to have been modified since Tarvex was opened.  Make sure all iPod programs are closed "
    "(especially iTunes) and press F5 to read it again.");

// Index i is built from sampleSong(i + 1). Going by the paths checked below, each song's file is
// Music/F0n/Sn.mp3 for ID n, so removing index 3 touches F04/S4.mp3.
QList<dbbuilder::BuiltSong> sixSongs()
{
    QList<dbbuilder::BuiltSong> songs;
    for (int id = 1; id <= 6; ++id)
        songs.append(dbbuilder::sampleSong(id));
    return songs;
}

// Finds every file under root whose path holds ".tarvex-", searching all subfolders and including
// hidden files. That marker is on the staged names (such as iTunesDB.tarvex-new), so an empty
// result after an update or a read means nothing staged was left behind.
QStringList leftoversBelow(const QString &root)
{
    QStringList found;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.contains(QLatin1String(".tarvex-")))
            found.append(path);
    }
    return found;
}

// One iPod with its song files, a folder outside it, and the object that updates it.
struct Attack {
    // A fresh temporary iPod tree for each case.
    testutil::TempIPod ipod;
    // A folder that is not under the iPod root. Links lead here, the sources of added songs are
    // written here, and tests compare its contents before and after an update.
    QTemporaryDir outside;
    platform::ScriptedMessageBox box;
    // Replaced on each read(), so every read gets a new object, and the old connection goes with
    // the old object.
    std::unique_ptr<clsITunesDB> db;
    // Collects songDeleted lines across every read of this Attack; tests that read twice clear it
    // by hand.
    QStringList lines;

    void write(const QList<dbbuilder::BuiltSong> &songs, const QList<dbbuilder::BuiltPlaylist> &playlists = {})
    {
        // Besides the database, this writes a backup and an On-The-Go file with known contents, so
        // a test can tell whether the update replaced them.
        ipod.writeDatabase(dbbuilder::buildDatabase(songs, playlists, dbbuilder::Layout::Modern));
        testutil::writeFile(ipod.itunesFolder() + QStringLiteral("/itunesdb.txBackup"), "the previous database");
        testutil::writeFile(ipod.itunesFolder() + QStringLiteral("/OTGPlaylistInfo"), dbbuilder::buildOnTheGo({0}));
        // Writes a file only for songs whose location resolves under /Music/ to a path that does
        // not exist and is not a link. Locations that name the iPod's own files keep their
        // contents, and a link to an existing target is not written through. A file behind a
        // linked folder is not a link itself, so it is written into the folder the link leads to.
        for (const dbbuilder::BuiltSong &song : songs) {
            const auto file = platform::resolveIPodPath(ipod.root(), song.location);
            if (file && !QFileInfo::exists(*file) && !QFileInfo(*file).isSymLink()
                && file->contains(QLatin1String("/Music/")))
                testutil::writeFile(*file, "music of " + song.title.toUtf8());
        }
    }
    void read(bool forViewingOnly = false)
    {
        // The connection below is made after parsing, on the new object, because the previous
        // object and its connection are destroyed by this assignment.
        db = std::make_unique<clsITunesDB>(ipod.root());
        if (forViewingOnly)
            db->setForViewingOnly();
        db->parseDBFile();
        QObject::connect(db.get(), &clsITunesDB::songDeleted, [this](const QString &line) { lines.append(line); });
    }
    // Tests read last.message when add() or remove() returns false, to learn which step refused.
    UpdateResult last;  // of the last update
    bool remove(QList<qint32> indices)
    {
        // The list is taken by value so callers can pass a braced list such as {0, 1, 3}.
        last = db->removeSongsFromIPod(indices);
        return last.succeeded;
    }
    bool add(const QString &title)
    {
        // The source lies in `outside`, so its name, source-<title>.mp3, is the one file a test
        // expects to appear there after an addition.
        const QString source = outside.path() + QStringLiteral("/source-%1.mp3").arg(title);
        testutil::writeFile(source, "new music " + title.toUtf8());
        clsSong song;
        song.Title = title;
        song.filename = source;
        song.filesize = double(QFileInfo(source).size());
        last = db->addSongToWriteList(song);
        // Stops at the first failing step, so `last` names either the queueing step or the write.
        if (!last.succeeded)
            return false;
        last = db->writeChangesToFile();
        return last.succeeded;
    }
    QString path(const QString &relative) const { return ipod.root() + QLatin1Char('/') + relative; }
    // The database reads, its layout is sound, libgpod agrees, and no staging file stayed.
    void expectSound() const
    {
        EXPECT_EQ(dbcheck::layoutProblems(ipod.readDatabase()), QStringList());
        // A fresh reader checks the files on disk, independent of whatever state `db` holds after
        // the update.
        clsITunesDB reread(ipod.root());
        ASSERT_NO_THROW(reread.parseDBFile());
        EXPECT_TRUE(reread.isUpdateAllowed()) << reread.updateDisallowedReason().toStdString();
        EXPECT_EQ(dbcheck::peerDisagreements(reread, ipod.root()), QStringList());
        EXPECT_EQ(leftoversBelow(ipod.root()), QStringList());
    }
    QStringList titles() const
    {
        // A separate read, so the titles reflect the files on disk, in song order. Tests use only
        // the count.
        clsITunesDB reread(ipod.root());
        reread.parseDBFile();
        QStringList all;
        for (qint32 i = 0; i < reread.nbrIPodSongs; ++i)
            all.append(reread.getSong(i).Title);
        return all;
    }
};

// A removal of song index 2 whose location names one of the iPod's own files: the song goes, the
// file stays, and its line says why.
TEST(UpdateSafety, aRemovalNeverDeletesTheIPodsOwnFiles)
{
    // Each case names a song location and the root-relative file that location resolves to. The
    // file must survive the removal.
    const struct {
        const char *name;
        QString location;
        QString file;  // relative to the root
    } cases[] = {
        {"database", QStringLiteral(":iPod_Control:iTunes:iTunesDB"), QStringLiteral("iPod_Control/iTunes/iTunesDB")},
        {"database, other case", QStringLiteral(":IPOD_CONTROL:ITUNES:ITUNESDB"), QStringLiteral("iPod_Control/iTunes/iTunesDB")},
        {"backup", QStringLiteral(":iPod_Control:iTunes:itunesdb.txBackup"), QStringLiteral("iPod_Control/iTunes/itunesdb.txBackup")},
        {"On-The-Go", QStringLiteral(":iPod_Control:iTunes:OTGPlaylistInfo"), QStringLiteral("iPod_Control/iTunes/OTGPlaylistInfo")},
        {"Play Counts", QStringLiteral(":iPod_Control:iTunes:Play Counts"), QStringLiteral("iPod_Control/iTunes/Play Counts")},
        {"settings in the music folder", QStringLiteral(":iPod_Control:Music:Tarvex:tarvex.ini"),
         QStringLiteral("iPod_Control/Music/Tarvex/tarvex.ini")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Attack a;
        QList<dbbuilder::BuiltSong> songs = sixSongs();
        // Song index 2 (ID 3) now points at one of the iPod's own files instead of its music.
        songs[2].location = c.location;
        a.write(songs);
        // Gives the Play Counts case a file to protect; the other cases just carry it along.
        testutil::writeFile(a.path(QStringLiteral("iPod_Control/iTunes/Play Counts")), "not touched here");
        testutil::writeFile(a.path(QStringLiteral("iPod_Control/Music/Tarvex/tarvex.ini")), "[General]\n");
        // The program's folder is placed inside Music, so tarvex.ini is both a program file and a
        // file under the music folder.
        platform::setProgramFolder(a.path(QStringLiteral("iPod_Control/Music/Tarvex")));
        a.read();
        // Taken before the removal. The backup must end up holding exactly these bytes, even in
        // the case where the song names the backup file itself.
        const QByteArray database = a.ipod.readDatabase();

        ASSERT_TRUE(a.remove({2}));
        // Cleared so that later cases and tests do not see a program folder inside an iPod that no
        // longer exists.
        platform::setProgramFolder({});
        EXPECT_TRUE(QFileInfo::exists(a.path(c.file)));
        ASSERT_FALSE(a.lines.isEmpty());
        EXPECT_TRUE(a.lines[0].contains(QLatin1String("(file not deleted: "))) << a.lines[0].toStdString();
        // Exactly one file was refused. The song still leaves the database, as the next checks
        // show.
        EXPECT_EQ(a.db->filesNotDeleted().size(), 1);
        EXPECT_EQ(testutil::readFile(a.path(QStringLiteral("iPod_Control/iTunes/itunesdb.txBackup"))), database);
        // Five of the six songs remain.
        EXPECT_EQ(a.titles().size(), 5);
        a.expectSound();
    }
}

TEST(UpdateSafety, linkedSongFoldersAndFilesLeadNowhereOffTheIPod)
{
    // Removal: F01 is a link to a folder outside, F02's song file is a link to a file outside.
    {
        Attack a;
        const QList<dbbuilder::BuiltSong> songs = sixSongs();
        testutil::writeFile(a.outside.filePath(QStringLiteral("F01/S1.mp3")), "precious");
        testutil::writeFile(a.outside.filePath(QStringLiteral("other.mp3")), "precious too");
        QDir(a.path(QStringLiteral("iPod_Control/Music"))).mkpath(QStringLiteral("F02"));
        // F01 on the iPod becomes a link to outside/F01, so S1.mp3 is reachable only through a
        // linked folder.
        ASSERT_TRUE(QFile::link(a.outside.filePath(QStringLiteral("F01")), a.path(QStringLiteral("iPod_Control/Music/F01"))));
        // F02 is a real folder on the iPod, but the S2.mp3 inside it is a link to
        // outside/other.mp3.
        ASSERT_TRUE(QFile::link(a.outside.filePath(QStringLiteral("other.mp3")), a.path(QStringLiteral("iPod_Control/Music/F02/S2.mp3"))));
        // Both S1.mp3 and S2.mp3 already exist through their links, so write() leaves them alone.
        // Only the ordinary songs get fresh files.
        a.write(songs);
        a.read();
        // Removes IDs 1, 2 and 4. The first two reach their files through links; the third is an
        // ordinary song whose file is deleted.
        ASSERT_TRUE(a.remove({0, 1, 3}));
        EXPECT_EQ(testutil::readFile(a.outside.filePath(QStringLiteral("F01/S1.mp3"))), "precious");
        EXPECT_EQ(testutil::readFile(a.outside.filePath(QStringLiteral("other.mp3"))), "precious too");
        EXPECT_TRUE(QFileInfo(a.path(QStringLiteral("iPod_Control/Music/F02/S2.mp3"))).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(a.path(QStringLiteral("iPod_Control/Music/F04/S4.mp3"))));  // an ordinary song
        // IDs 1 and 2 are refused, and ID 4 is not.
        EXPECT_EQ(a.db->filesNotDeleted().size(), 2);
        ASSERT_GE(a.lines.size(), 3);
        // Lines come in ascending index order: index 0 (the linked folder) first, then index 1
        // (the linked file).
        EXPECT_TRUE(a.lines[0].endsWith(QLatin1String("(file not deleted: its path passes through a symbolic link)")))
            << a.lines[0].toStdString();
        EXPECT_TRUE(a.lines[1].endsWith(QLatin1String("(file not deleted: it is a symbolic link)")));
        a.expectSound();
    }
    // Addition: every song folder is a link to a folder outside: nothing is written there, and the
    // database stays as it was.
    {
        Attack a;
        // All 19 song folders, F00 to F18, are links. Added songs go into one of those folders
        // (writer_test checks 0 to 18), so whichever folder an addition picks leads outside.
        for (int n = 0; n < 19; ++n) {
            const QString name = QStringLiteral("F%1").arg(n, 2, 10, QLatin1Char('0'));
            QDir(a.outside.path()).mkpath(QStringLiteral("away/") + name);
            ASSERT_TRUE(QFile::link(a.outside.filePath(QStringLiteral("away/") + name),
                                    a.path(QStringLiteral("iPod_Control/Music/") + name)));
        }
        a.write(sixSongs());  // the songs' files lie outside, through the links
        // Counts every file under outside/away, so the test can show that the failed addition
        // copied nothing there.
        const auto filesAway = [&a] {
            int count = 0;
            for (QDirIterator it(a.outside.filePath(QStringLiteral("away")), QDir::Files | QDir::Hidden,
                                 QDirIterator::Subdirectories);
                 it.hasNext(); it.next())
                ++count;
            return count;
        };
        const int before = filesAway();
        a.read();
        const QByteArray database = a.ipod.readDatabase();
        EXPECT_FALSE(a.add(QStringLiteral("Escapee")));
        EXPECT_TRUE(a.last.message.text.contains(QLatin1String("passes through a symbolic link")))
            << a.last.message.text.toStdString();
        // The database bytes are exactly as they were before the refused addition.
        EXPECT_EQ(a.ipod.readDatabase(), database);
        EXPECT_EQ(filesAway(), before);
    }
}

TEST(UpdateSafety, aFileTwoSongsShareStaysUntilTheLastOneGoes)
{
    Attack a;
    QList<dbbuilder::BuiltSong> songs = sixSongs();
    // Same path in upper case. resolveIPodPath ignores case, so songs 3 and 4 (IDs 4 and 5) name
    // one file.
    songs[4].location = songs[3].location.toUpper();  // the same file, spelled otherwise
    a.write(songs);
    const QString shared = *platform::resolveIPodPath(a.ipod.root(), songs[3].location);
    a.read();
    ASSERT_TRUE(a.remove({3}));
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_TRUE(a.lines.value(0).endsWith(QLatin1String("(file kept: another song uses it)"))) << a.lines.value(0).toStdString();
    // A file kept because another song uses it is not counted as a refused file.
    EXPECT_TRUE(a.db->filesNotDeleted().isEmpty());
    a.expectSound();

    a.lines.clear();
    // Read again because the first removal shifted the indices: the other song that shares the
    // file, formerly index 4, is now index 3.
    a.read();
    ASSERT_EQ(a.db->getSong(3).Title, songs[4].title);
    ASSERT_TRUE(a.remove({3}));
    // Its last user is gone, so the shared file is deleted this time.
    EXPECT_FALSE(QFileInfo::exists(shared));
    a.expectSound();
}

TEST(UpdateSafety, anAdditionTakesNoExistingFileName)
{
    // Another writer renumbered the songs: the ID-based names of the next songs are taken in every
    // folder already.
    Attack a;
    a.write(sixSongs());
    a.read();
    // The ID the next added song would get. Both it and the one after it have files planted under
    // that name in every folder.
    const quint32 next = a.db->nextSongID();
    QStringList taken;
    for (int n = 0; n < 19; ++n) {
        for (quint32 id : {next, next + 1}) {
            // The extension is upper case, while added files are named with a lower-case .mp3 (see
            // writer_test). A name check that minded case would miss these files.
            const QString file = a.path(QStringLiteral("iPod_Control/Music/F%1/%2.MP3").arg(n, 2, 10, QLatin1Char('0')).arg(id));
            testutil::writeFile(file, "an existing song's music");
            taken.append(file);
        }
    }
    ASSERT_TRUE(a.add(QStringLiteral("First")));
    // Read again so the second addition starts from the database the first one wrote.
    a.read();
    ASSERT_TRUE(a.add(QStringLiteral("Second")));
    for (const QString &file : std::as_const(taken))
        EXPECT_EQ(testutil::readFile(file), "an existing song's music") << file.toStdString();
    a.read();
    ASSERT_EQ(a.db->nbrIPodSongs, 8);
    // The two added songs, at indices 6 and 7, each hold their own source's bytes, so neither was
    // written over a planted file nor read from one.
    for (qint32 i : {6, 7}) {
        const clsSong &song = a.db->getSong(i);
        EXPECT_EQ(testutil::readFile(*platform::resolveIPodPath(a.ipod.root(), song.filename)), "new music " + song.Title.toUtf8());
    }
    a.expectSound();
}

TEST(UpdateSafety, songIDsAreUnsigned)
{
    Attack a;
    QList<dbbuilder::BuiltSong> songs = sixSongs();
    // Stored through qint32, so as a signed number these IDs are negative.
    songs[1].id = qint32(0x80000000u);
    songs[2].id = qint32(0xFFFFFFFFu);
    // "Mix" lists IDs 0x80000000, 4 and 0xFFFFFFFF, which are song indices 1, 3 and 2.
    a.write(songs, {{QStringLiteral("Mix"), {qint32(0x80000000u), 4, qint32(0xFFFFFFFFu)}}});
    a.read();
    EXPECT_EQ(a.db->getSong(1).ID, 0x80000000u);
    EXPECT_EQ(a.db->getPlaylist(2).songs, (QList<qint32>{1, 3, 2}));
    // Removing index 3 (ID 4) takes it out of "Mix". The two high IDs must still be found by ID
    // when the playlist is rebuilt, which gives {1, 2}.
    ASSERT_TRUE(a.remove({3}));  // the playlist is rebuilt
    a.read();
    EXPECT_EQ(a.db->getPlaylist(2).songs, (QList<qint32>{1, 2}));
    // Past the highest possible ID a free one is found.
    ASSERT_TRUE(a.add(QStringLiteral("Newest")));
    a.read();
    const quint32 newID = a.db->getSong(a.db->nbrIPodSongs - 1).ID;
    EXPECT_NE(newID, 0u);
    // Looking the ID up returns the new song itself, so no earlier song shares it.
    EXPECT_EQ(a.db->findSongIndexByID(newID), a.db->nbrIPodSongs - 1);
    a.expectSound();
}

TEST(UpdateSafety, aPlaylistsTitleIsItsTypeOneRecordWhereverItStands)
{
    Attack a;
    dbbuilder::BuiltPlaylist gnupod{QStringLiteral("Road Trip"), {1, 2}};
    // With this set, the title record does not come first among the playlist's records.
    gnupod.settingsFirst = true;
    dbbuilder::BuiltPlaylist untitled{QStringLiteral("Only a comment"), {3}};
    untitled.titleType = 8;  // no type-1 record: the first record's text stands
    a.write(sixSongs(), {gnupod, untitled});
    a.read();
    EXPECT_EQ(a.db->getPlaylist(2).Title, QStringLiteral("Road Trip"));
    EXPECT_EQ(a.db->getPlaylist(3).Title, QStringLiteral("Only a comment"));
    // Index 5 (ID 6) is in neither playlist. The removal still rewrites the database, and the
    // title must survive that rewrite.
    ASSERT_TRUE(a.remove({5}));
    a.read();
    EXPECT_EQ(a.db->getPlaylist(2).Title, QStringLiteral("Road Trip"));
    QString error;
    // libgpod reads the rewritten file independently and must also find the playlist under its
    // title.
    const auto peer = gpodpeer::readDatabase(a.ipod.root(), &error);
    ASSERT_TRUE(peer) << error.toStdString();
    QStringList names;
    for (const gpodpeer::PeerPlaylist &playlist : peer->playlists)
        names.append(playlist.name);
    EXPECT_TRUE(names.contains(QStringLiteral("Road Trip"))) << names.join(QLatin1Char(',')).toStdString();
    a.expectSound();
}

TEST(UpdateSafety, aChangeOfEqualLengthBetweenReadAndWriteIsSeen)
{
    // Two songs' records swapped, or one letter of a title changed: the file keeps its length.
    const std::function<void(QByteArray &, const dbbuilder::DatabaseMap &)> changes[] = {
        [](QByteArray &bytes, const dbbuilder::DatabaseMap &map) {
            // Where the records of songs 2, 3 and 4 begin, taken from the map the builder returns.
            const int first = map.songOffsets[1], second = map.songOffsets[2], end = map.songOffsets[3];
            // Swapping records keeps the file's length only when both are the same size; otherwise
            // this change would not test an equal-length edit.
            ASSERT_EQ(second - first, end - second);
            const QByteArray a = bytes.mid(first, second - first), b = bytes.mid(second, end - second);
            bytes.replace(first, a.size(), b);
            bytes.replace(second, b.size(), a);
        },
        [](QByteArray &bytes, const dbbuilder::DatabaseMap &) {
            // Finds the UTF-16LE title "Song 3" and changes its first letter, which keeps every
            // length the same.
            const qsizetype at = bytes.indexOf(QByteArray("S\0o\0n\0g\0 \0" "3", 11));
            ASSERT_GT(at, 0);
            bytes[at] = 'X';
        },
    };
    for (const auto &change : changes) {
        for (bool adding : {false, true}) {
            Attack a;
            a.write(sixSongs());
            dbbuilder::DatabaseMap map;
            // Builds the same database again only to get the map of where each song record starts.
            // The bytes themselves are not used.
            dbbuilder::buildDatabase(sixSongs(), {}, dbbuilder::Layout::Modern, {}, &map);
            // Read before the change, so the object's view of the file is stale when the update
            // starts.
            a.read();
            QByteArray bytes = a.ipod.readDatabase();
            change(bytes, map);
            a.ipod.writeDatabase(bytes);
            // Going by sampleSong's paths, F02 holds index 1's file. An addition would also add a
            // file to one of the folders, which may be F02.
            const QStringList filesBefore = QDir(a.path(QStringLiteral("iPod_Control/Music/F02"))).entryList(QDir::Files);
            EXPECT_FALSE(adding ? a.add(QStringLiteral("Late")) : a.remove({1}));
            EXPECT_EQ(a.last.message.text, kChangedOnDisk);
            // A refused update leaves the altered database, the backup and F02 exactly as they
            // were, and leaves no staged file.
            EXPECT_EQ(a.ipod.readDatabase(), bytes);
            EXPECT_EQ(testutil::readFile(a.path(QStringLiteral("iPod_Control/iTunes/itunesdb.txBackup"))), "the previous database");
            EXPECT_EQ(QDir(a.path(QStringLiteral("iPod_Control/Music/F02"))).entryList(QDir::Files), filesBefore);
            EXPECT_EQ(leftoversBelow(a.ipod.root()), QStringList());
        }
    }
}

// A database read only to be shown took no digest of its file: nothing is known to be unchanged,
// so no update goes ahead, while the tables are the same as any read's.
TEST(UpdateSafety, aDatabaseReadForViewingOnlyIsNeverUpdated)
{
    for (bool adding : {false, true}) {
        Attack a;
        a.write(sixSongs());
        // The viewing-only flag is set before parsing; see read().
        a.read(true);
        clsITunesDB full(a.ipod.root());
        full.parseDBFile();
        // Song count and titles match a normal read, so the flag changes only what is known about
        // the file, not what is read from it.
        ASSERT_EQ(a.db->nbrIPodSongs, full.nbrIPodSongs);
        for (qint32 i = 0; i < full.nbrIPodSongs; ++i)
            EXPECT_EQ(a.db->getSong(i).Title, full.getSong(i).Title);
        // Updates are still allowed in general, so the refusal below comes from the unchanged
        // check and not from that flag.
        EXPECT_TRUE(a.db->isUpdateAllowed());
        EXPECT_TRUE(full.isDatabaseUnchanged());
        EXPECT_FALSE(a.db->isDatabaseUnchanged());

        const QByteArray before = a.ipod.readDatabase();
        const QStringList filesBefore = QDir(a.path(QStringLiteral("iPod_Control/Music/F02"))).entryList(QDir::Files);
        EXPECT_FALSE(adding ? a.add(QStringLiteral("Late")) : a.remove({1}));
        // The viewing-only read gives the same refusal as a file changed on disk.
        EXPECT_EQ(a.last.message.text, kChangedOnDisk);
        EXPECT_EQ(a.ipod.readDatabase(), before);
        EXPECT_EQ(QDir(a.path(QStringLiteral("iPod_Control/Music/F02"))).entryList(QDir::Files), filesBefore);
        EXPECT_EQ(leftoversBelow(a.ipod.root()), QStringList());
    }
}

}  // namespace

namespace {

QByteArray playCountsFile(const QList<std::pair<quint32, quint32>> &playsAndRatings)
{
    return dbbuilder::buildPlayCounts(playsAndRatings);
}

// libgpod's view of every song's plays and rating with the iPod's counts merged in, by song ID.
QMap<quint32, std::pair<quint32, quint32>> countsSeenByLibgpod(const QString &root)
{
    QString error;
    const auto peer = gpodpeer::readIPod(root, &error);
    // On failure, the test is marked failed and an empty map is returned, so the caller's
    // comparison fails as well.
    EXPECT_TRUE(peer) << error.toStdString();
    QMap<quint32, std::pair<quint32, quint32>> counts;
    if (peer) {
        for (const gpodpeer::PeerSong &song : peer->songs)
            counts.insert(song.id, {song.playCount, song.rating});
    }
    return counts;
}

}  // namespace

TEST(UpdateSafety, playCountsFollowTheirSongsAfterARemoval)
{
    testutil::TempIPod ipod;
    // The check below expects seven songs from this database.
    gpodpeer::PeerDatabase peer = gpodpeer::makeVariedDatabase(7, 9);
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), peer, {}, &error)) << error.toStdString();
    const QString playCounts = ipod.itunesFolder() + QStringLiteral("/Play Counts");
    // Seven entries, one per song, each given as a pair of plays and rating.
    const QByteArray original = playCountsFile({{3, 20}, {5, 40}, {7, 60}, {11, 80}, {13, 100}, {17, 0}, {19, 20}});
    testutil::writeFile(playCounts, original);
    const QMap<quint32, std::pair<quint32, quint32>> before = countsSeenByLibgpod(ipod.root());
    ASSERT_EQ(before.size(), 7);

    platform::ScriptedMessageBox box;
    clsITunesDB db(ipod.root());
    db.parseDBFile();
    // The ID is taken before the removal, because index 3 will then hold a different song.
    const quint32 removedID = db.getSong(3).ID;
    QList<qint32> middle{3};
    const UpdateResult removed = db.removeSongsFromIPod(middle);
    ASSERT_TRUE(removed.succeeded);
    EXPECT_TRUE(removed.message.isEmpty()) << removed.message.text.toStdString();

    const QByteArray after = testutil::readFile(playCounts);
    // A 0x60-byte header plus one 0x1c-byte entry for each of the six remaining songs: 96 + 6 × 28
    // = 264 bytes.
    EXPECT_EQ(after.size(), 0x60 + 6 * 0x1c);
    // Bytes 12 to 15 hold the entry count, checked separately below; the rest of the header must
    // be unchanged.
    EXPECT_EQ(after.left(12), original.left(12));  // the header kept, the count corrected
    EXPECT_EQ(after.mid(16, 0x60 - 16), original.mid(16, 0x60 - 16));
    // Entry 3 is dropped and the rest shift up one: the new file from offset 96 + 3×28 = 180
    // equals the old file from 96 + 4×28 = 208.
    EXPECT_EQ(after.mid(0x60 + 3 * 0x1c), original.mid(0x60 + 4 * 0x1c));  // the entries behind it moved up
    EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + 12), 6u);
    QMap<quint32, std::pair<quint32, quint32>> expected = before;
    expected.remove(removedID);
    // libgpod merges the counts file by position. If every song still sees its own plays and
    // rating, the entries moved together with their songs.
    EXPECT_EQ(countsSeenByLibgpod(ipod.root()), expected);
    EXPECT_EQ(leftoversBelow(ipod.root()), QStringList());

    // A file that does not read as described (more entries than songs) is left alone, and said so.
    const QByteArray odd = playCountsFile({{1, 20}, {2, 20}, {3, 20}, {4, 20}, {5, 20}, {6, 20}, {7, 20}, {8, 20}, {9, 20}});
    testutil::writeFile(playCounts, odd);
    QList<qint32> first{0};
    const UpdateResult again = db.removeSongsFromIPod(first);
    ASSERT_TRUE(again.succeeded);
    // The removal still succeeds, but it leaves this file byte for byte as written and says so in
    // its message.
    EXPECT_EQ(testutil::readFile(playCounts), odd);
    EXPECT_TRUE(again.message.text.contains(QLatin1String("play counts file"))) << again.message.text.toStdString();
}

TEST(UpdateSafety, aStagedDatabaseTakesItsPlaceOnlyWhenItIsComplete)
{
    // Three songs for the old database and six for the new one, so the count read shows which file
    // won.
    const QByteArray older = dbbuilder::buildDatabase(sixSongs().mid(0, 3), {}, dbbuilder::Layout::Modern);
    const QByteArray newer = dbbuilder::buildDatabase(sixSongs(), {}, dbbuilder::Layout::Modern);
    const struct {
        const char *name;
        bool databaseThere;
        QByteArray staged;
        qint32 songsRead;
    } cases[] = {
        {"killed before the swap: the database stands", true, newer, 3},
        {"cut between the renames: the new one goes in", false, newer, 6},
        {"cut between the renames, staged file damaged: the backup comes back", false, newer.left(newer.size() - 100), 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempIPod ipod;
        const QString backup = ipod.itunesFolder() + QStringLiteral("/itunesdb.txBackup");
        // Without a database, the older file sits only in the backup, which is the state left
        // after the first of the two renames.
        if (c.databaseThere)
            ipod.writeDatabase(older);
        else
            testutil::writeFile(backup, older);
        testutil::writeFile(ipod.databasePath() + QStringLiteral(".tarvex-new"), c.staged);
        clsITunesDB db(ipod.root());
        ASSERT_NO_THROW(db.parseDBFile());
        EXPECT_EQ(db.nbrIPodSongs, c.songsRead);
        // In every case the read either promotes or discards the staged file, and none is left
        // behind.
        EXPECT_FALSE(QFile::exists(ipod.databasePath() + QStringLiteral(".tarvex-new")));
        EXPECT_EQ(leftoversBelow(ipod.root()), QStringList());
    }
}

namespace {

// Every file below `folder` with its bytes (links as what they point at, by their own name).
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), testutil::readFile(path));
    }
    return files;
}

}  // namespace

TEST(UpdateSafety, linksWhereAnUpdateWritesOrDeletesLeadNowhere)
{
    // One way an update could be led off the iPod through a link, and the outcome it must produce.
    struct Case {
        const char *name;
        // Plants the link before the database is written (`early`) or after it is read.
        bool early;
        std::function<void(Attack &)> plant;
        bool adding;
        // What the update must say: a part of its result's message or of a progress line.
        QString says;
        bool succeeds;
    };
    // Writes an outside file with known text and puts a link to it at `relative` on the iPod.
    const auto linkTo = [](Attack &a, const QString &relative, const QString &outsideName) {
        testutil::writeFile(a.outside.filePath(outsideName), "outside, not to be touched");
        ASSERT_TRUE(QFile::link(a.outside.filePath(outsideName), a.path(relative)));
    };
    // Moves the real folder to outside/real/<name> and leaves a link in its place, so its contents
    // are reachable only through the link.
    const auto folderLink = [](Attack &a, const QString &relative) {
        const QString real = a.outside.filePath(QStringLiteral("real/") + QFileInfo(relative).fileName());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(real).absolutePath()));
        ASSERT_TRUE(QDir().rename(a.path(relative), real));
        ASSERT_TRUE(QFile::link(real, a.path(relative)));
    };
    // The first three cases plant a link exactly where an update stages its new file, after the
    // read, and the removal must still succeed. The later cases plant links at the real files or
    // folders.
    const Case cases[] = {
        {"the staged On-The-Go list's name is a link", false,
         [&](Attack &a) { linkTo(a, QStringLiteral("iPod_Control/iTunes/OTGPlaylistInfo.tarvex-new"), QStringLiteral("otg")); },
         false, QString(), true},
        {"the staged play counts' name is a link", false,
         [&](Attack &a) {
             // Six entries for the six songs, so the removal has a Play Counts file to rewrite and
             // stage.
             testutil::writeFile(a.path(QStringLiteral("iPod_Control/iTunes/Play Counts")),
                                 playCountsFile({{1, 20}, {2, 40}, {3, 60}, {4, 80}, {5, 100}, {6, 0}}));
             linkTo(a, QStringLiteral("iPod_Control/iTunes/Play Counts.tarvex-new"), QStringLiteral("counts"));
         },
         false, QString(), true},
        {"the staged database's name is a link", false,
         [&](Attack &a) { linkTo(a, QStringLiteral("iPod_Control/iTunes/iTunesDB.tarvex-new"), QStringLiteral("db")); },
         false, QString(), true},
        {"the On-The-Go list is a link", false,
         [&](Attack &a) {
             // The real On-The-Go list is replaced by a link to an outside list, which the update
             // must leave as it was.
             QFile::remove(a.path(QStringLiteral("iPod_Control/iTunes/OTGPlaylistInfo")));
             testutil::writeFile(a.outside.filePath(QStringLiteral("otg")), dbbuilder::buildOnTheGo({0, 2}));
             ASSERT_TRUE(QFile::link(a.outside.filePath(QStringLiteral("otg")),
                                     a.path(QStringLiteral("iPod_Control/iTunes/OTGPlaylistInfo"))));
         },
         false, QStringLiteral("is a symbolic link, so it was left as it was"), true},
        {"the Music folder is a link (removal)", true, [&](Attack &a) { folderLink(a, QStringLiteral("iPod_Control/Music")); },
         false, QStringLiteral("(file not deleted: its path passes through a symbolic link)"), true},
        {"the Music folder is a link (addition)", true, [&](Attack &a) { folderLink(a, QStringLiteral("iPod_Control/Music")); },
         true, QStringLiteral("passes through a symbolic link"), false},
        {"iPod_Control is a link", true, [&](Attack &a) { folderLink(a, QStringLiteral("iPod_Control")); }, false,
         QStringLiteral("reached through a symbolic link"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Attack a;
        // Made before any plant, so folderLink has a Music folder to move even in the cases
        // planted before write().
        QDir().mkpath(a.path(QStringLiteral("iPod_Control/Music")));
        if (c.early)
            c.plant(a);
        a.write(sixSongs());
        a.read();
        if (!c.early)
            c.plant(a);
        // An ASSERT inside a plant lambda ends only that lambda, so the fatal failure is checked
        // here before going on.
        if (HasFatalFailure())
            return;
        // Taken after planting, so the only differences allowed are those the update itself
        // causes.
        const QMap<QString, QByteArray> outsideBefore = snapshot(a.outside.path());
        const QByteArray database = a.ipod.readDatabase();

        const bool done = c.adding ? a.add(QStringLiteral("Newcomer")) : a.remove({0});
        EXPECT_EQ(done, c.succeeds);
        // Nothing outside the iPod was written, truncated or deleted (the new song's source aside).
        QMap<QString, QByteArray> outsideAfter = snapshot(a.outside.path());
        // The new song's source file is written into outside by add(), so it is left out of the
        // comparison.
        outsideAfter.remove(QStringLiteral("source-Newcomer.mp3"));
        EXPECT_EQ(outsideAfter, outsideBefore);
        // The expected text may appear in a progress line, in the result's message, or, for a
        // refused update, in the disallowed message.
        const QString told = a.lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + a.last.message.text
                             + QLatin1Char('\n') + (c.succeeds ? QString() : a.db->getUpdateDisallowedMessage());
        EXPECT_TRUE(told.contains(c.says)) << told.toStdString();
        if (!c.succeeds) {
            EXPECT_EQ(a.ipod.readDatabase(), database);
            continue;
        }
        // The files the update replaced are files again, not links.
        for (const char *name : {"iTunesDB", "Play Counts"}) {
            const QString path = a.path(QStringLiteral("iPod_Control/iTunes/") + QLatin1String(name));
            EXPECT_FALSE(QFileInfo(path).isSymLink()) << name;
        }
        // Every case that succeeds is a removal, so five of the six songs remain.
        EXPECT_EQ(a.titles().size(), 5);
        EXPECT_EQ(leftoversBelow(a.ipod.root()), QStringList());
    }
}

TEST(UpdateSafety, removingOneOfTwoRecordsOfAnIDKeepsTheOtherInItsPlaylists)
{
    // Records 1 and 3 share ID 2; "Mix" names ID 2 and ID 5.
    QList<dbbuilder::BuiltSong> songs = sixSongs();
    // Records at indices 1 and 3 now both carry ID 2. Both playlists list ID 2 and ID 5.
    songs[3].id = songs[1].id;
    dbbuilder::BuiltPlaylist podcasts{QStringLiteral("Podcasts"), {2, 5}};
    podcasts.podcast = true;
    for (qint32 leaving : {1, 3}) {
        SCOPED_TRACE(leaving);
        Attack a;
        a.write(songs, {{QStringLiteral("Mix"), {2, 5}}, podcasts});
        a.read();
        // Whichever record is removed, the other one keeps ID 2 and must stay in the playlists.
        const QString staying = a.db->getSong(leaving == 1 ? 3 : 1).Title;
        ASSERT_TRUE(a.remove({leaving}));
        clsITunesDB reread(a.ipod.root());
        reread.parseDBFile();
        ASSERT_EQ(reread.nbrIPodSongs, 5);
        // Slots 0 and 1 are left out; the check covers only "Mix" and "Podcasts" from slot 2 on.
        for (qint32 slot = 2; slot < reread.nbrIPodPlaylists; ++slot) {
            const clsPlaylist &playlist = reread.getPlaylist(slot);
            SCOPED_TRACE(playlist.Title.toStdString());
            QStringList titles;
            for (qint32 index : playlist.songs)
                titles.append(reread.getSong(index).Title);
            // ID 5 is the song at index 4, whose title is "Song 5".
            EXPECT_EQ(titles, (QStringList{staying, QStringLiteral("Song 5")}));
        }
    }
}
