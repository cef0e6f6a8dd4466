// The demo iPod tool, run as a user runs it.

#include "tests/support/clirun.h"
#include "tests/support/testutil.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the built demo tool with the folder as its one argument, the way a user would start it,
// with a time limit.
testutil::CliRun runTool(const QString &folder)
{
    return testutil::runProgram(QStringLiteral(TARVEX_MAKE_DEMO_IPOD), {folder}, 120000);
}

TEST(MakeDemoIPod, MakesADatabaseWithPlayableFilesAndAnOnTheGoList)
{
    QTemporaryDir temp;
    // The folder does not exist yet; the tool must create it.
    const QString root = temp.filePath(QStringLiteral("demo"));
    const testutil::CliRun made = runTool(root);
    ASSERT_EQ(made.exitCode, 0) << made.errText().toStdString();

    QString error;
    const auto db = gpodpeer::readDatabase(root, &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_EQ(db->songs.size(), 200);
    for (const gpodpeer::PeerSong &song : db->songs) {
        SCOPED_TRACE(song.ipodPath.toStdString());
        // iPod paths separate folders with colons, so they are turned into slashes and appended to
        // the demo folder to find each file.
        const QFileInfo file(root + QString(song.ipodPath).replace(QLatin1Char(':'), QLatin1Char('/')));
        ASSERT_TRUE(file.isFile());
        // Each file's size on disk must equal the size stated in the database.
        EXPECT_EQ(static_cast<quint64>(file.size()), song.sizeBytes);
        // Every song lasts between 3 and 20 seconds.
        EXPECT_GT(song.lengthMs, 3000);
        EXPECT_LT(song.lengthMs, 20000);
        EXPECT_TRUE(testutil::readFile(file.filePath()).startsWith("ID3"));  // tagged like the song
    }
    bool podcasts = false;
    for (const gpodpeer::PeerPlaylist &playlist : db->playlists)
        podcasts |= playlist.podcast && playlist.name == QStringLiteral("Podcasts");
    EXPECT_TRUE(podcasts);
    // The read playlists include libgpod's master playlist.
    EXPECT_GE(db->playlists.size(), 5);

    const auto onTheGo = gpodpeer::readOnTheGo(root, &error);
    ASSERT_TRUE(onTheGo) << error.toStdString();
    EXPECT_EQ(onTheGo->size(), 5);

    // A demo folder may be made again; the program copied into it stays.
    testutil::writeFile(root + QStringLiteral("/tarvex"), "program");
    const testutil::CliRun again = runTool(root);
    ASSERT_EQ(again.exitCode, 0) << again.errText().toStdString();
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("/tarvex")), QByteArray("program"));
}

TEST(MakeDemoIPod, RefusesAFolderItDidNotMake)
{
    // This folder holds a database that the tool did not write, so the tool must fail and leave
    // the file byte for byte as it was.
    testutil::TempIPod ipod;
    const QByteArray someonesDatabase("not a demo");
    ipod.writeDatabase(someonesDatabase);
    EXPECT_NE(runTool(ipod.root()).exitCode, 0);
    EXPECT_EQ(ipod.readDatabase(), someonesDatabase);
}

}  // namespace
