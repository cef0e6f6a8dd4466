// An addition and a removal end to end on a real FAT32 file system, as an iPod's drive is: a
// database libgpod wrote, names found without regard to case, the file system clean afterwards.
#include "database/clsITunesDB.h"
#include "database/updateguard.h"
#include "platform/drives.h"
#include "platform/ipodpath.h"
#include "tests/support/dbcheck.h"
#include "tests/support/fat32volume.h"
#include "tests/support/testutil.h"
#include "tests/support/updatecheck.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QList<qint32> idsOf(clsITunesDB &db)
{
    QList<qint32> ids;
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
        ids.append(db.getSong(i).ID);
    return ids;
}

}  // namespace

TEST(UpdateOnFat32, anAdditionAndARemovalEndToEnd)
{
    // This test is about the real file system: without fusefat it fails rather than skips.
    ASSERT_EQ(testutil::Fat32Volume::unavailableReason(), QString());
    testutil::Fat32Volume volume;
    ASSERT_EQ(volume.create(), QString());
    const QString root = volume.mountPoint();

    // libgpod writes the database in an ordinary folder; it goes onto the FAT volume with its song
    // folders in lower case and its song files in upper case, unlike the locations the database holds.
    QTemporaryDir written;
    gpodpeer::PeerDatabase peer = gpodpeer::makeVariedDatabase(25, 9);
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(written.path(), peer, {2, 20, 7}, &error)) << error.toStdString();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/iPod_Control/iTunes")));
    for (const QString &name : QDir(written.path() + QStringLiteral("/iPod_Control/iTunes")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(written.path() + QStringLiteral("/iPod_Control/iTunes/") + name,
                                root + QStringLiteral("/iPod_Control/iTunes/") + name));
    for (const gpodpeer::PeerSong &song : std::as_const(peer.songs)) {
        QStringList parts = song.ipodPath.split(QLatin1Char(':'), Qt::SkipEmptyParts);  // iPod_Control Music Fnn name
        ASSERT_EQ(parts.size(), 4);
        const QString folder = root + QStringLiteral("/iPod_Control/music/") + parts[2].toLower();
        QDir().mkpath(folder);
        testutil::writeFile(folder + QLatin1Char('/') + parts[3].toUpper(), QByteArray("audio of ") + parts[3].toUtf8());
    }

    clsITunesDB db(root);
    db.parseDBFile();
    ASSERT_TRUE(db.isUpdateAllowed()) << db.updateDisallowedReason().toStdString();
    // fusefat says nothing of its size: a size of 0 is unknown, not an iPod Shuffle's.
    EXPECT_EQ(platform::totalSizeOf(root), 0);
    EXPECT_FALSE(db.isIPodShuffle);
    const QList<qint32> original = idsOf(db);
    ASSERT_EQ(original.size(), 25);
    // The database's mixed-case locations find the files as they lie.
    const QString firstFile = *platform::resolveIPodPath(root, db.getSong(0).filename);
    EXPECT_TRUE(firstFile.contains(QStringLiteral("/iPod_Control/music/f00/"))) << firstFile.toStdString();
    EXPECT_TRUE(QFileInfo(firstFile).isFile());

    // Addition.
    QTemporaryDir pc;
    const qint32 n = db.nextSongID();
    for (int i = 0; i < 2; ++i) {
        clsSong song;
        song.Title = QStringLiteral("On FAT %1").arg(i);
        song.filename = pc.filePath(QStringLiteral("fat%1.mp3").arg(i));
        testutil::writeFile(song.filename, QByteArray(4000 + 70000 * i, char('0' + i)));
        song.filesize = float(QFileInfo(song.filename).size());
        song.length = 30;
        EXPECT_TRUE(updatecheck::succeededQuietly(db.addSongToWriteList(song)));
    }
    const QByteArray beforeAdd = testutil::readFile(db.databasePath());
    ASSERT_TRUE(updatecheck::succeededQuietly(db.writeChangesToFile()));
    db.parseDBFile();
    EXPECT_EQ(idsOf(db), (original + QList<qint32>{n, n + 1}));
    EXPECT_EQ(dbcheck::layoutProblems(testutil::readFile(db.databasePath())), QStringList());
    EXPECT_EQ(dbcheck::peerDisagreements(db, root), QStringList());
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("/iPod_Control/iTunes/itunesdb.txBackup")), beforeAdd);
    for (int i = 0; i < 2; ++i) {
        const QString file = *platform::resolveIPodPath(root, db.getSong(25 + i).filename);
        EXPECT_EQ(testutil::readFile(file), testutil::readFile(pc.filePath(QStringLiteral("fat%1.mp3").arg(i))));
    }

    // Removal: the first song, one in the middle and one just added.
    const QStringList removedFiles{*platform::resolveIPodPath(root, db.getSong(0).filename),
                                   *platform::resolveIPodPath(root, db.getSong(12).filename),
                                   *platform::resolveIPodPath(root, db.getSong(26).filename)};
    const QByteArray beforeRemove = testutil::readFile(db.databasePath());
    QList<qint32> selection{26, 12, 0};
    ASSERT_TRUE(updatecheck::succeededQuietly(db.removeSongsFromIPod(selection)));
    QList<qint32> expected = original.mid(1, 11) + original.mid(13) + QList<qint32>{n};
    EXPECT_EQ(idsOf(db), expected);
    EXPECT_EQ(dbcheck::layoutProblems(testutil::readFile(db.databasePath())), QStringList());
    EXPECT_EQ(dbcheck::peerDisagreements(db, root), QStringList());
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("/iPod_Control/iTunes/itunesdb.txBackup")), beforeRemove);
    for (const QString &file : removedFiles)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    // The On-The-Go list held positions 2, 20 and 7; with the songs at 0 and 12 gone they read 1, 18, 6.
    EXPECT_EQ(db.getPlaylist(1).songs, (QList<qint32>{1, 18, 6}));
    for (const QString &file : testutil::filesBelow(root))
        EXPECT_FALSE(file.contains(QLatin1String(".tarvex-"))) << file.toStdString();

    // Everything reached the image: the file system is clean and shows the same database when
    // mounted again.
    EXPECT_EQ(volume.check(), QString());
    ASSERT_EQ(volume.mount(false), QString());
    clsITunesDB again(root);
    again.parseDBFile();
    EXPECT_EQ(idsOf(again), expected);
    EXPECT_EQ(dbcheck::peerDisagreements(again, root), QStringList());
}

TEST(UpdateOnFat32, aDatabaseThatCannotBeWrittenIsRefusedForUpdatesWithTheReason)
{
    ASSERT_EQ(testutil::Fat32Volume::unavailableReason(), QString());
    testutil::Fat32Volume volume;
    ASSERT_EQ(volume.create(), QString());
    const QString root = volume.mountPoint();
    gpodpeer::PeerDatabase peer = gpodpeer::makeVariedDatabase(5, 3);
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(root, peer, {}, &error)) << error.toStdString();
    volume.unmount();
    ASSERT_EQ(volume.mount(false), QString());

    clsITunesDB db(root);
    ASSERT_NO_THROW(db.parseDBFile());
    EXPECT_EQ(db.nbrIPodSongs, 5);  // it still reads
    EXPECT_FALSE(db.isUpdateAllowed());
    EXPECT_TRUE(db.updateDisallowedReason().contains(QLatin1String("cannot be written"))) << db.updateDisallowedReason().toStdString();
    // The command names the real reason first, and only then asks for the database to be sent in.
    const UpdateResult refused = checkUpdateGuard(db, UpdateCommand::Delete);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_TRUE(refused.message.text.startsWith(db.updateDisallowedReason() + QStringLiteral("\r\n\r\n")))
        << refused.message.text.toStdString();
    EXPECT_TRUE(refused.message.text.contains(QLatin1String("please send your iPod database file")));
    QList<qint32> first{0};
    EXPECT_FALSE(db.removeSongsFromIPod(first).succeeded);
}
