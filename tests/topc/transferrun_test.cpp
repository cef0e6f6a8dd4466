// The transfer run on a small iPod: copies named and placed by the template, whole playlists into
// folders of their own, copies kept inside the chosen folder and away from links, the progress
// lines and the report, the iTunes import file and the M3U file.
#include "platform/testing/scriptedmessagebox.h"
#include "tests/support/recordingprogress.h"
#include "tests/topc/scriptedfileexists.h"
#include "tests/topc/topcipod.h"
#include "topc/clsITunesExporter.h"
#include "topc/m3uexport.h"
#include "topc/transferrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using topctest::ScriptedFileExists;
using topctest::TopcIPod;

namespace {

// The fixture owns a TopcIPod and an empty PC folder; run() makes a fresh TransferRun for each
// call on the iPod's database, the progress recorder and the scripted dialog, and appends each
// song's result to songs.
class TransferRunTest : public ::testing::Test {
protected:
    // The trailing slash matters, because requests join names directly onto the folder.
    QString folder() const { return m_pc.path() + QLatin1Char('/'); }
    // Every file below the PC folder, relative to it.
    QStringList pcFiles() const { return testutil::filesBelow(m_pc.path()); }
    QByteArray pcFile(const QString &relative) const { return testutil::readFile(folder() + relative); }

    // With an observer set, each song's outcome goes to songs;
    // MissingFileAndConflictsAreReportedPerSong runs without one and sees its failure as a message
    // box.
    TransferTotals run(TransferRequest request)
    {
        TransferRun transfer(ipod.db(), progress, dialog);
        transfer.setSongObserver([this](const SongTransferred &song) { songs << song; });
        return transfer.run(request);
    }

    TopcIPod ipod;
    QTemporaryDir m_pc;
    RecordingProgress progress;
    ScriptedFileExists dialog;
    QList<SongTransferred> songs;
    platform::ScriptedMessageBox messages;
};

TEST_F(TransferRunTest, SelectedSongsNamedByTheTemplate)
{
    // The request is the folder, the name template, whether the list holds playlist slots (here
    // song indexes), the list, and whether to write the iTunes import file. Backslashes in the
    // template make folders: empty tags become "(Tag Missing)", "  Beat  " is trimmed, "R*E*M"
    // becomes "R,E,M", "Vol...3" becomes "Vol.3", "AC/DC: Live?" becomes "AC DC Live", and track
    // 112 keeps all three digits.
    const TransferTotals totals = run({folder(), QStringLiteral("%a\\%l\\%n - %t"), false, {0, 1, 2, 3}, false});
    EXPECT_EQ(pcFiles(), (QStringList{
                             QStringLiteral("(Tag Missing)/(Tag Missing)/00 -.mp3"),
                             QStringLiteral("Band/Long/05 - Tune.M4A"),  // the iPod file's own extension
                             QStringLiteral("Beat/Jamboree/07 - Hello.mp3"),
                             QStringLiteral("R,E,M/Vol.3/112 - AC DC Live.mp3"),
                         }));
    // Each copy must hold the bytes of its own song.
    EXPECT_EQ(pcFile(QStringLiteral("Beat/Jamboree/07 - Hello.mp3")), ipod.songBytes(0));
    EXPECT_EQ(pcFile(QStringLiteral("R,E,M/Vol.3/112 - AC DC Live.mp3")), ipod.songBytes(1));
    EXPECT_EQ(pcFile(QStringLiteral("(Tag Missing)/(Tag Missing)/00 -.mp3")), ipod.songBytes(2));
    EXPECT_EQ(pcFile(QStringLiteral("Band/Long/05 - Tune.M4A")), ipod.songBytes(3));
    EXPECT_EQ(totals.totalFiles, 4);
    // The bytes copied, summed, then rounded: one file of 5 MB and three of a few kilobytes.
    EXPECT_EQ(totals.totalData, 5);
    EXPECT_EQ(totals.failedSongs, 0);
    // Each copied song adds one line, holding the file's name without its folders.
    EXPECT_EQ(progress.calls, (QStringList{
                                  QStringLiteral("begin"),
                                  QStringLiteral("section Transferring selected songs..."),
                                  QStringLiteral("setup 6 Transferring songs - Please wait..."),
                                  QStringLiteral("line 07 - Hello.mp3"),
                                  QStringLiteral("line 112 - AC DC Live.mp3"),
                                  QStringLiteral("line 00 -.mp3"),
                                  QStringLiteral("line 05 - Tune.M4A"),
                                  QStringLiteral("end 4 5 1"),
                              }));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(TransferRunTest, PlaylistsIntoFoldersOfTheirOwnInsideTheChosenFolder)
{
    // Slots are looked up by title because the table's order is libgpod's.
    const QList<qint32> chosen = {ipod.playlistSlot(QStringLiteral("Road Trip")), ipod.playlistSlot(QStringLiteral("../x")),
                                 ipod.playlistSlot(QStringLiteral("Rock/Pop")), ipod.playlistSlot(QStringLiteral("Empty"))};
    const TransferTotals totals =
        run({folder() + QStringLiteral("(Playlist name)/"), QStringLiteral("%a - %t"), true, chosen, true});
    EXPECT_EQ(pcFiles(), (QStringList{
                             QStringLiteral(". x/R,E,M - AC DC Live.mp3"),
                             QStringLiteral("Road Trip/Band - Tune.M4A"),
                             QStringLiteral("Road Trip/Beat - Hello.mp3"),
                             QStringLiteral("Rock Pop/Beat - Hello.mp3"),
                             QStringLiteral("iTunes Import.xml"),  // beside the playlists' folders
                         }));
    EXPECT_EQ(totals.totalFiles, 4);
    // The import file goes into the chosen folder itself, not into a playlist's folder.
    EXPECT_EQ(totals.importFile, folder() + QStringLiteral("iTunes Import.xml"));
    const QStringList sections = progress.calls.filter(QStringLiteral("section "));
    // Section lines show the titles as they stand, uncleaned.
    EXPECT_EQ(sections, (QStringList{QStringLiteral("section Transferring playlist [Road Trip]"),
                                     QStringLiteral("section Transferring playlist [../x]"),
                                     QStringLiteral("section Transferring playlist [Rock/Pop]"),
                                     QStringLiteral("section Transferring playlist [Empty]"),
                                     QStringLiteral("section Creating iTunes import file...")}));
    // The import file's two lines come right before the end call.
    EXPECT_EQ(progress.calls.mid(progress.calls.size() - 3),
              (QStringList{QStringLiteral("line Created ") + totals.importFile + QStringLiteral(".  "),
                           QStringLiteral("line Use this file to import the copied music to iTunes (File->Import)"),
                           QStringLiteral("end 4 5 1")}));
}

TEST_F(TransferRunTest, MissingFileAndConflictsAreReportedPerSong)
{
    // An existing "Beat - Hello.mp3" makes song 0 a conflict, answered Skip.
    testutil::writeFile(folder() + QStringLiteral("Beat - Hello.mp3"), "mine");
    dialog.queue(FileExistsAction::Skip);
    TransferRun transfer(ipod.db(), progress, dialog);  // failures go to message boxes
    // Song 0 is skipped, song 4 has no file, and song 3 is copied.
    const TransferTotals totals = transfer.run({folder(), QStringLiteral("%a - %t"), false, {0, 4, 3}, false});
    EXPECT_EQ(totals.totalFiles, 3);
    EXPECT_EQ(totals.totalData, 0);  // only the m4a was copied: 4 KB
    // Only the missing song counts as failed; a skipped one does not.
    EXPECT_EQ(totals.failedSongs, 1);
    EXPECT_EQ(pcFile(QStringLiteral("Beat - Hello.mp3")), QByteArray("mine"));
    // The missing song produces the only message box, shown with the error icon.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().at(0).icon, platform::MessageIcon::Error);
    EXPECT_EQ(messages.lastText(), QStringLiteral("Error(s) ocurred while transferring...\r\rThe source file ") +
                                       ipod.root() + QStringLiteral("/iPod_Control/Music/F05/GONE.mp3 couldn't be found on the iPod!\r\n"));
}

// A folder that cannot be made (a file stands in its place) fails that song alone.
TEST_F(TransferRunTest, FolderThatCannotBeMadeFailsItsSongOnly)
{
    // A file named "Beat" takes the place of the folder song 0 needs.
    testutil::writeFile(folder() + QStringLiteral("Beat"), "a file, not a folder");
    const TransferTotals totals = run({folder(), QStringLiteral("%a\\%t"), false, {0, 3}, false});
    EXPECT_EQ(totals.failedSongs, 1);
    ASSERT_EQ(songs.size(), 2);
    EXPECT_FALSE(songs.at(0).copied);
    // The error names the target that could not be written.
    EXPECT_TRUE(songs.at(0).errors.startsWith(QStringLiteral(" - There was a problem writing file ") + folder() +
                                              QStringLiteral("Beat/Hello.mp3(")))
        << songs.at(0).errors.toStdString();
    EXPECT_TRUE(songs.at(1).copied);
    EXPECT_EQ(pcFile(QStringLiteral("Band/Tune.M4A")), ipod.songBytes(3));
    // Only song 3's 4007 bytes were copied, which rounds to 0 MB.
    EXPECT_EQ(totals.totalData, 0);
    EXPECT_EQ(progress.calls.last(), QStringLiteral("end 2 0 1"));
}

TEST_F(TransferRunTest, NothingSelectedWritesNothing)
{
    // The only playlist chosen is empty, so there is nothing to copy.
    const TransferTotals totals =
        run({folder(), QStringLiteral("%t"), true, {ipod.playlistSlot(QStringLiteral("Empty"))}, true});
    EXPECT_EQ(totals.totalFiles, 0);
    EXPECT_TRUE(pcFiles().isEmpty());
    // No setup or end call is made, and no import file is written although one was asked for.
    EXPECT_FALSE(progress.calls.contains(QStringLiteral("end 0 0 1")));
    EXPECT_FALSE(progress.calls.join(QLatin1Char('\n')).contains(QStringLiteral("setup")));
}

TEST_F(TransferRunTest, ImportFileReadsBackAsAPropertyList)
{
    // The Rename answer serves the conflict over the existing Hello.mp3.
    dialog.queue(FileExistsAction::Rename, QStringLiteral("Other.mp3"));
    testutil::writeFile(folder() + QStringLiteral("Hello.mp3"), "mine");
    const TransferTotals totals = run({folder(), QStringLiteral("%t"), false, {0, 1, 3}, true});
    const QByteArray xml = pcFile(QStringLiteral("iTunes Import.xml"));
    EXPECT_EQ(totals.importFile, folder() + QStringLiteral("iTunes Import.xml"));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<plist version=\"1.0\">\r\n"));
    // The empty import file has 8 lines (see ITunesExporter below), and each track adds 7: 8 + 3 *
    // 7 = 29 CRLF.
    EXPECT_EQ(xml.count("\r\n"), 5 + 3 * 7 + 3);
    // Every line feed belongs to a CRLF.
    EXPECT_EQ(xml.count('\n'), xml.count("\r\n"));

    // Each track: its key, "Track ID" equal to it, the track number, the rating in iTunes' 0..100.
    QXmlStreamReader reader(xml);
    QStringList flat;
    while (!reader.atEnd()) {
        reader.readNext();
        // Only text that is not whitespace is collected, giving keys and values in order.
        if (reader.isCharacters() && !reader.isWhitespace())
            flat << reader.text().toString();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // Locations are percent-encoded URLs on "localhost"; decoded they give the copies' paths.
    for (QString &text : flat) {
        if (!text.startsWith(QLatin1String("file:")))
            continue;
        // StrictMode makes any character left unencoded an invalid URL.
        const QUrl url(text, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << text.toStdString();
        EXPECT_EQ(url.host(), QStringLiteral("localhost"));
        // Spaces in paths must be percent-encoded.
        EXPECT_FALSE(text.contains(QLatin1Char(' '))) << text.toStdString();
        // Each location is replaced in the list by its decoded path.
        text = url.path(QUrl::FullyDecoded);
    }
    const QString base = folder();
    // Tracks are keyed 1 to 3 in the order selected, and the ratings 60, 100 and 20 are the stars
    // times 20.
    EXPECT_EQ(flat, (QStringList{
                        QStringLiteral("Tracks"),
                        QStringLiteral("1"), QStringLiteral("Track ID"), QStringLiteral("1"), QStringLiteral("Track Number"),
                        QStringLiteral("7"), QStringLiteral("Rating"), QStringLiteral("60"), QStringLiteral("Location"),
                        base + QStringLiteral("Other.mp3"),  // where the renamed copy went
                        QStringLiteral("2"), QStringLiteral("Track ID"), QStringLiteral("2"), QStringLiteral("Track Number"),
                        QStringLiteral("112"), QStringLiteral("Rating"), QStringLiteral("100"), QStringLiteral("Location"),
                        base + QStringLiteral("AC DC Live.mp3"),
                        QStringLiteral("3"), QStringLiteral("Track ID"), QStringLiteral("3"), QStringLiteral("Track Number"),
                        QStringLiteral("5"), QStringLiteral("Rating"), QStringLiteral("20"), QStringLiteral("Location"),
                        base + QStringLiteral("Tune.M4A"),
                    }));
}

// A database whose locations climb out of the iPod ("\..\" or "/../") names no file of it: the
// file beside the iPod is neither read nor copied, and the song is reported as missing.
TEST(TransferRunLocations, LocationLeavingTheIPodIsMissingAndNotRead)
{
    // The "outside" folder lies beside the iPod's root, inside the same temporary directory.
    QTemporaryDir outside;
    testutil::writeFile(outside.filePath(QStringLiteral("secret.mp3")), "not the iPod's");
    const QString outsideName = QFileInfo(outside.path()).fileName();
    testutil::TempIPod ipod;
    gpodpeer::PeerDatabase peer;
    // One location climbs with backslashes from inside iPod_Control and one with slashes from the
    // root; both reach secret.mp3.
    const QStringList locations{QStringLiteral("\\iPod_Control\\..\\..\\") + outsideName + QStringLiteral("\\secret.mp3"),
                                QStringLiteral("/../") + outsideName + QStringLiteral("/secret.mp3")};
    for (const QString &location : locations) {
        gpodpeer::PeerSong song;
        song.title = QStringLiteral("Secret %1").arg(peer.songs.size());
        song.filetype = QStringLiteral("MPEG audio file");
        song.ipodPath = location;
        song.sizeBytes = 1572864;
        peer.songs << song;
    }
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), peer, {}, &error)) << error.toStdString();
    clsITunesDB db(ipod.root());
    db.parseDBFile();
    // The parser keeps the location as the database gives it, without resolving it.
    ASSERT_EQ(db.getSong(0).filename, locations.at(0));  // kept as the database gives it

    QTemporaryDir pc;
    RecordingProgress progress;
    ScriptedFileExists dialog;
    QList<SongTransferred> songs;
    TransferRun transfer(db, progress, dialog);
    transfer.setSongObserver([&songs](const SongTransferred &song) { songs << song; });
    // Songs 0 and 1 are selected by index, with no import file.
    const TransferTotals totals = transfer.run({pc.path() + QLatin1Char('/'), QStringLiteral("%t"), false, {0, 1}, false});
    EXPECT_EQ(totals.failedSongs, 2);
    EXPECT_EQ(totals.totalData, 0);
    // Nothing was copied.
    EXPECT_TRUE(testutil::filesBelow(pc.path()).isEmpty());
    ASSERT_EQ(songs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(songs.at(i).copied);
        // The error shows the root joined to the location, with backslashes turned into slashes.
        EXPECT_EQ(songs.at(i).errors, QStringLiteral("The source file ") + ipod.root() +
                                          QString(locations.at(i)).replace(QLatin1Char('\\'), QLatin1Char('/')) +
                                          QStringLiteral(" couldn't be found on the iPod!\r\n"));
    }
}

TEST(ITunesExporter, EmptyListAndEncodedPaths)
{
    TopcIPod ipod;
    clsITunesExporter exporter(ipod.db());
    // With no tracks, only the fixed 8 lines are written.
    EXPECT_EQ(exporter.importFileText({}),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<plist version=\"1.0\">\r\n<dict>\r\n"
                         "<key>Tracks</key>\r\n<dict>\r\n</dict>\r\n</dict>\r\n</plist>\r\n"));
    // Each entry pairs a song index with the copy's path. "ü" is encoded as its UTF-8 bytes, the
    // space as %20, the backslash becomes "/", and the URL sits inside CDATA.
    const QByteArray one = exporter.importFileText({{0, QStringLiteral("/home/me/Müsic/A b\\c.mp3")}});
    EXPECT_TRUE(one.contains("<![CDATA[file://localhost/home/me/M%C3%BCsic/A%20b/c.mp3]]>")) << one.toStdString();
    struct Case {
        const char *path, *encoded;
    };
    const Case cases[] = {
        {"/m/100%20Pure.mp3", "/m/100%2520Pure.mp3"},  // read back as written, not as "100 Pure"
        {"/m/a]]>b#c?d.mp3", "/m/a%5D%5D%3Eb%23c%3Fd.mp3"},
        {"/m/Bell\x07.mp3", "/m/Bell%07.mp3"},
        {"/m/A-Z_a.z~09.mp3", "/m/A-Z_a.z~09.mp3"},  // unreserved characters stay
    };
    for (const Case &c : cases) {
        const QString encoded = clsITunesExporter::URLEncode(QString::fromUtf8(c.path));
        EXPECT_EQ(encoded, QString::fromUtf8(c.encoded)) << c.path;
        // Decoding each URL gives the path back exactly.
        EXPECT_EQ(QUrl(QStringLiteral("file://localhost") + encoded).path(QUrl::FullyDecoded), QString::fromUtf8(c.path));
    }
}

TEST(M3UExport, LinesNameTheFilesOnTheIPod)
{
    TopcIPod ipod;
    QTemporaryDir pc;
    const QString path = pc.filePath(QStringLiteral("iPod.m3u"));
    // The old content must be replaced entirely.
    testutil::writeFile(path, "old playlist that is replaced");
    QString error;
    // The list holds song indexes; the repeated 0 is written twice, in the order given.
    ASSERT_TRUE(writeM3UPlaylist(path, ipod.db(), {3, 0, 0}, &error)) << error.toStdString();
    const QByteArray text = testutil::readFile(path);
    // Each line is the song's file on the iPod, ended by CRLF.
    EXPECT_EQ(text, (ipod.songFile(3) + QStringLiteral("\r\n") + ipod.songFile(0) + QStringLiteral("\r\n") +
                     ipod.songFile(0) + QStringLiteral("\r\n")).toUtf8());
    for (const QString &line : QString::fromUtf8(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(QFileInfo(line).isFile()) << line.toStdString();  // found whatever the case in the database

    // Nothing selected: an empty file. A cancelled dialog or a relative path: no file, no failure.
    ASSERT_TRUE(writeM3UPlaylist(path, ipod.db(), {}, &error));
    EXPECT_EQ(testutil::readFile(path), QByteArray());
    // An empty path and a relative one both return false and leave error empty.
    EXPECT_FALSE(writeM3UPlaylist(QString(), ipod.db(), {0}, &error));
    EXPECT_FALSE(writeM3UPlaylist(QStringLiteral("iPod.m3u"), ipod.db(), {0}, &error));
    EXPECT_TRUE(error.isEmpty());
    // The relative path wrote nothing in the working folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("iPod.m3u")));
}

// Copies land inside the chosen folder only: a template whose joined pieces would climb, and a
// folder on the way that is a link leading out of it.
TEST_F(TransferRunTest, CopiesStayInsideTheChosenFolder)
{
    QTemporaryDir outside;
    // The chosen folder is a subfolder, so a copy that climbs one level would still show up in
    // pcFiles().
    const QString chosen = folder() + QStringLiteral("chosen/");
    QDir().mkpath(chosen);
    // "?" cleans to nothing, so "%t.." alone would be "..".
    TransferTotals totals = run({chosen, QStringLiteral("%t..\\%t"), false, {2}, false});
    EXPECT_EQ(pcFiles(), QStringList{QStringLiteral("chosen/(Tag Missing)/(Tag Missing).mp3")});
    EXPECT_EQ(totals.failedSongs, 0);

    // The link "Beat" inside the chosen folder leads to the outside folder.
    ASSERT_TRUE(QFile::link(outside.path(), chosen + QStringLiteral("Beat")));
    // songs is cleared because the observer appends across runs.
    songs.clear();
    totals = run({chosen, QStringLiteral("%a\\%l\\%t"), false, {0, 3}, false});
    EXPECT_EQ(totals.failedSongs, 1);
    ASSERT_EQ(songs.size(), 2);
    EXPECT_FALSE(songs.at(0).copied);
    // The reason is given in parentheses after the target.
    EXPECT_EQ(songs.at(0).errors, QStringLiteral(" - There was a problem writing file ") + chosen +
                                      QStringLiteral("Beat/Jamboree/Hello.mp3(a folder on the way leads outside the chosen "
                                                     "folder)\r\n"));
    EXPECT_TRUE(songs.at(1).copied);
    // Nothing was created through the link.
    EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A song whose path on the iPod passes through a link is missing: nothing outside the iPod is
// read, whichever level the link stands at. An iPod root reached through a link is the user's own.
TEST(TransferRunLinks, SongPathThroughALinkIsMissing)
{
    // The secret content is checked afterwards to be unchanged.
    const QByteArray secret("not the iPod's: a file of the computer");
    struct Case {
        const char *name;
        int song;
        // plant takes a captureless lambda, which converts to this function pointer.
        void (*plant)(TopcIPod &ipod, const QString &outside);
    };
    const Case cases[] = {
        {"the song file", 0,
         [](TopcIPod &ipod, const QString &outside) {
             // The song file itself becomes a link to the secret.
             QFile::remove(ipod.songFile(0));
             QFile::link(outside + QStringLiteral("/secret"), ipod.songFile(0));
         }},
        {"its F folder", 1,
         [](TopcIPod &ipod, const QString &outside) {
             // The F02 folder becomes a link to an outside F02 holding a copy of the secret under
             // the song's name.
             const QString f02 = QFileInfo(ipod.songFile(1)).path();
             QDir(f02).removeRecursively();
             QDir(outside).mkpath(QStringLiteral("F02"));
             QFile::copy(outside + QStringLiteral("/secret"), outside + QStringLiteral("/F02/ACDC.mp3"));
             QFile::link(outside + QStringLiteral("/F02"), f02);
         }},
        {"the Music folder", 3,
         [](TopcIPod &ipod, const QString &outside) {
             // The whole Music folder is moved outside and linked back, and tune.M4A is rewritten
             // there.
             const QString music = ipod.root() + QStringLiteral("/iPod_Control/Music");
             QDir().rename(music, outside + QStringLiteral("/Music"));
             testutil::writeFile(outside + QStringLiteral("/Music/F04/tune.M4A"), "outside");
             QFile::link(outside + QStringLiteral("/Music"), music);
         }},
    };
    // Each case gets a fresh iPod, so one case's links do not carry into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TopcIPod ipod;
        QTemporaryDir outside;
        testutil::writeFile(outside.filePath(QStringLiteral("secret")), secret);
        c.plant(ipod, outside.path());
        QTemporaryDir pc;
        RecordingProgress progress;
        ScriptedFileExists dialog;
        QList<SongTransferred> songs;
        TransferRun transfer(ipod.db(), progress, dialog);
        transfer.setSongObserver([&songs](const SongTransferred &song) { songs << song; });
        const TransferTotals totals = transfer.run({pc.path() + QLatin1Char('/'), QStringLiteral("%t"), false, {c.song}, false});
        EXPECT_EQ(totals.failedSongs, 1);
        EXPECT_TRUE(testutil::filesBelow(pc.path()).isEmpty());
        ASSERT_EQ(songs.size(), 1);
        EXPECT_TRUE(songs.at(0).errors.startsWith(QStringLiteral("The source file ")));
        EXPECT_TRUE(songs.at(0).errors.endsWith(QStringLiteral(" couldn't be found on the iPod!\r\n")));
        // The secret file is unchanged.
        EXPECT_EQ(testutil::readFile(outside.filePath(QStringLiteral("secret"))), secret);
    }

    // Reaching the root itself through a link is accepted, and the songs are copied.
    TopcIPod ipod;
    QTemporaryDir links;
    const QString linkedRoot = links.filePath(QStringLiteral("ipod"));
    ASSERT_TRUE(QFile::link(ipod.root(), linkedRoot));
    clsITunesDB db(linkedRoot);
    db.parseDBFile();
    QTemporaryDir pc;
    RecordingProgress progress;
    ScriptedFileExists dialog;
    TransferRun transfer(db, progress, dialog);
    transfer.setSongObserver([](const SongTransferred &) {});
    // Songs 0 and 3 are both copied with no failure.
    EXPECT_EQ(transfer.run({pc.path() + QLatin1Char('/'), QStringLiteral("%t"), false, {0, 3}, false}).failedSongs, 0);
    EXPECT_EQ(testutil::readFile(pc.filePath(QStringLiteral("Tune.M4A"))), ipod.songBytes(3));
}

// The import file replaces a link of its name instead of writing through it, and stays readable
// with awkward values: a rating byte of more than five stars, control characters in a title, a
// per cent sign in a name, a Rename answer holding "]]>".
TEST(TransferRunImportFile, AwkwardValuesAndALinkInItsPlace)
{
    testutil::TempIPod ipod;
    gpodpeer::PeerDatabase peer;
    // Two control characters in one title and a literal "%20" in another.
    const char *titles[] = {"Bell\x07Ring\x1f", "100%20Pure", "Clash"};
    for (int i = 0; i < 3; ++i) {
        gpodpeer::PeerSong song;
        song.title = QString::fromUtf8(titles[i]);
        song.filetype = QStringLiteral("MPEG audio file");
        song.ipodPath = QStringLiteral(":iPod_Control:Music:F00:S%1.mp3").arg(i);
        song.sizeBytes = 1000;
        // Song 0 gets rating byte 255, more than 100; the others get 40.
        song.rating = i == 0 ? 255 : 40;
        peer.songs << song;
        // Each song's file is written by hand, matching its ipodPath.
        testutil::writeFile(ipod.root() + QStringLiteral("/iPod_Control/Music/F00/S%1.mp3").arg(i), "song " + QByteArray::number(i));
    }
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), peer, {}, &error)) << error.toStdString();
    clsITunesDB db(ipod.root());
    db.parseDBFile();

    QTemporaryDir pc;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    testutil::writeFile(victim, "the user's own file");
    const QString folder = pc.path() + QLatin1Char('/');
    // The import file's name is taken by a link to the victim.
    ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("iTunes Import.xml")));
    // An existing Clash.mp3 makes song 2 a conflict, answered by a Rename to "a]]>b.mp3".
    testutil::writeFile(folder + QStringLiteral("Clash.mp3"), "mine");
    RecordingProgress progress;
    ScriptedFileExists dialog;
    dialog.queue(FileExistsAction::Rename, QStringLiteral("a]]>b.mp3"));
    TransferRun transfer(db, progress, dialog);
    transfer.setSongObserver([](const SongTransferred &) {});
    const TransferTotals totals = transfer.run({folder, QStringLiteral("%t"), false, {0, 1, 2}, true});
    EXPECT_EQ(totals.failedSongs, 0);
    // The victim was not written through the link.
    EXPECT_EQ(testutil::readFile(victim), QByteArray("the user's own file"));
    const QFileInfo importFile(folder + QStringLiteral("iTunes Import.xml"));
    // The link was replaced by a regular file.
    EXPECT_FALSE(importFile.isSymLink());
    // Control characters are dropped from "BellRing", while "100%20Pure" keeps its literal per
    // cent sign.
    EXPECT_EQ(testutil::filesBelow(pc.path()),
              (QStringList{QStringLiteral("100%20Pure.mp3"), QStringLiteral("BellRing.mp3"), QStringLiteral("Clash.mp3"),
                           QStringLiteral("a]]>b.mp3"), QStringLiteral("iTunes Import.xml")}));

    QXmlStreamReader reader(testutil::readFile(importFile.filePath()));
    QStringList ratings, locations;
    QString key;
    // key holds the previous text, so the value after a "Rating" or "Location" key is taken.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isCharacters() || reader.isWhitespace())
            continue;
        if (key == QLatin1String("Rating"))
            ratings << reader.text().toString();
        if (key == QLatin1String("Location"))
            locations << QUrl(reader.text().toString()).path(QUrl::FullyDecoded);
        key = reader.text().toString();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The rating byte 255 is capped at 100; 40 passes through as it is.
    EXPECT_EQ(ratings, (QStringList{QStringLiteral("100"), QStringLiteral("40"), QStringLiteral("40")}));
    // The locations decode to the copies' paths, the renamed one included.
    EXPECT_EQ(locations, (QStringList{folder + QStringLiteral("BellRing.mp3"), folder + QStringLiteral("100%20Pure.mp3"),
                                      folder + QStringLiteral("a]]>b.mp3")}));
}

// The playlist names each song's file on the iPod by its absolute path, also when the iPod was
// named by a relative one.
TEST(M3UExport, RelativeRootGivesAbsoluteLines)
{
    TopcIPod ipod;
    // The iPod's root is given relative to the working folder.
    clsITunesDB db(QDir::current().relativeFilePath(ipod.root()));
    db.parseDBFile();
    QTemporaryDir pc;
    const QString path = pc.filePath(QStringLiteral("iPod.m3u"));
    QString error;
    // Set to -1, so a call that does not fill it would show.
    qsizetype written = -1;
    // The last argument receives the number of lines written.
    ASSERT_TRUE(writeM3UPlaylist(path, db, {3, 0}, &error, {}, &written)) << error.toStdString();
    EXPECT_EQ(written, 2);
    // Both lines are absolute paths, as songFile gives them.
    EXPECT_EQ(testutil::readFile(path), (ipod.songFile(3) + QStringLiteral("\r\n") + ipod.songFile(0) + QStringLiteral("\r\n")).toUtf8());
}

}  // namespace
