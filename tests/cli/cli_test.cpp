// tarvex-cli run as a separate process, the way scripts run it: its output on databases libgpod
// wrote and on databases laid out byte by byte, its failures and usage errors, and the iPod it
// finds above its own folder when no --ipod is given.
#include "common/productinfo.h"
#include "platform/ipodpath.h"
#include "tests/support/clirun.h"
#include "tests/support/testutil.h"
#include "tools/dbbuilder/dbbuilder.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tools/mp3maker/mp3maker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// The built CLI, and the default program for runTool.
const QString kCli = QStringLiteral(TARVEX_CLI_PATH);

using testutil::CliRun;

// No time limit is passed, so runProgram's own default applies; tests that place a copy of the CLI
// elsewhere pass that copy as program.
CliRun runTool(const QStringList &arguments, const QString &program = kCli)
{
    return testutil::runProgram(program, arguments);
}

// withRoot("/tmp/x", "info") gives {"--ipod", "/tmp/x", "info"}.
QStringList withRoot(const QString &root, const QString &command) { return {QStringLiteral("--ipod"), root, command}; }

QString tabbed(const QStringList &fields) { return fields.join(QLatin1Char('\t')); }

// A size in bytes as the song list writes it: megabytes to one decimal, halves to even, in the
// shortest form.
QString sizeText(quint32 bytes)
{
    // Tenths of a megabyte, rounded by nearbyint with halves to even. For example, 3565158 bytes
    // is about 33.999996 tenths, which rounds to 34 and prints "3.4", and 4194304 bytes is 40
    // tenths, which prints "4" because QString::number drops the trailing zero.
    const double tenths = std::nearbyint(bytes * 10.0 / 1048576.0);
    return QString::number(tenths / 10.0);
}

QString hms(qint64 secs)
{
    // Hours are not wrapped, so 360000 seconds prints "100:00:00"; minutes and seconds are taken
    // modulo 60, and each part is padded to two digits.
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

// Songs with values that the output must keep apart: control characters inside values,
// non-ASCII text in both encodings, empty fields, sizes that need one decimal or none.
QList<dbbuilder::BuiltSong> awkwardSongs()
{
    // The songs output shows each control character as a space, so CRLF becomes two spaces: "Line
    // break".
    dbbuilder::BuiltSong controls;
    controls.id = 101;
    controls.title = QStringLiteral("Tab\there");
    controls.artist = QStringLiteral("Line\r\nbreak");
    controls.album = QStringLiteral("Lf\nonly");
    controls.genre = QStringLiteral("Rock");
    controls.comment = QStringLiteral("cr\rhere");
    controls.filetype = QStringLiteral("MPEG audio file");
    // The output shows the location with backslashes in place of the colons.
    controls.location = QStringLiteral(":iPod_Control:Music:F03:ABCD.mp3");
    controls.sizeBytes = 3565158;  // 3.4 MB
    controls.lengthMs = 245000;
    controls.trackNbr = 12;
    // 60 divided by 20 is 3 stars.
    controls.ratingByte = 60;

    // Stored as UTF-8; song 104 leaves the flag unset and is stored in the other encoding.
    dbbuilder::BuiltSong utf8;
    utf8.id = 102;
    utf8.utf8Strings = true;
    utf8.title = QStringLiteral("Café 日本 🚗");
    utf8.artist = QStringLiteral("Zoë");
    utf8.location = QStringLiteral(":iPod_Control:Music:F00:X.mp3");
    utf8.sizeBytes = 4 * 1048576;
    utf8.lengthMs = 2500;  // 2 s: halves to even
    utf8.ratingByte = 50;  // 2 stars: halves to even

    // Its row shows zeros and empty fields.
    dbbuilder::BuiltSong blank;  // no string record at all
    blank.id = 103;

    dbbuilder::BuiltSong utf16;
    utf16.id = 104;
    utf16.title = QStringLiteral("Über Песня");
    utf16.sizeBytes = 10 * 1048576 + 104858;  // 10.1 MB
    utf16.lengthMs = 360000000;               // 100 hours
    utf16.trackNbr = 3;
    // 100 divided by 20 is 5 stars.
    utf16.ratingByte = 100;
    return {controls, utf8, blank, utf16};
}

QByteArray awkwardDatabase(const dbbuilder::BuildOptions &options = {})
{
    // "Mix\tTab" lists song 103 twice. In the table, id 103 is index 2 and id 101 is index 0, so
    // its line ends "3 2 0 2". "Empty" holds no song.
    const QList<dbbuilder::BuiltPlaylist> playlists{{QStringLiteral("Mix\tTab"), {103, 101, 103}},
                                                    {QStringLiteral("Podcasts"), {102}},
                                                    {QStringLiteral("Empty"), {}}};
    return dbbuilder::buildDatabase(awkwardSongs(), playlists, dbbuilder::Layout::Modern, options);
}

TEST(CliOutput, infoSongsAndPlaylistsOfAByteBuiltDatabase)
{
    testutil::TempIPod ipod;
    ipod.writeDatabase(awkwardDatabase());

    const CliRun info = runTool(withRoot(ipod.root(), QStringLiteral("info")));
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    // A clean read writes nothing to standard error.
    EXPECT_TRUE(info.err.isEmpty()) << info.err.toStdString();
    // 245 + 2 + 0 + 360000 seconds; sizes summed to whole megabytes step by step: 3, 7, 7, 17.
    EXPECT_EQ(info.outLines(), QStringList({QStringLiteral("songs: 4"), QStringLiteral("playlists: 5"),
                                            QStringLiteral("play time: 100:04:07"), QStringLiteral("size: 17 MB"),
                                            QStringLiteral("database version: 48"),
                                            QStringLiteral("updates allowed: yes"), QStringLiteral("signing: none"),
                                            QStringLiteral("signature: none")}));

    const CliRun songs = runTool(withRoot(ipod.root(), QStringLiteral("songs")));
    EXPECT_EQ(songs.exitCode, 0) << songs.err.toStdString();
    // Thirteen tab-separated fields per song: index, id, title, artist, album, genre, length,
    // megabytes, track, stars, file type, path and comment.
    EXPECT_EQ(songs.outLines(),
              QStringList({
                  tabbed({"0", "101", "Tab here", "Line  break", "Lf only", "Rock", "00:04:05", "3.4", "12", "3",
                          "MPEG audio file", "\\iPod_Control\\Music\\F03\\ABCD.mp3", "cr here"}),
                  tabbed({"1", "102", QStringLiteral("Café 日本 🚗"), QStringLiteral("Zoë"), "", "", "00:00:02", "4", "0",
                          "2", "", "\\iPod_Control\\Music\\F00\\X.mp3", ""}),
                  tabbed({"2", "103", "", "", "", "", "00:00:00", "0", "0", "0", "", "", ""}),
                  tabbed({"3", "104", QStringLiteral("Über Песня"), "", "", "", "100:00:00", "10.1", "3", "5", "", "",
                          ""}),
              }));
    // The output is UTF-8, whatever the locale of the run.
    EXPECT_TRUE(songs.out.contains("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x97"));
    // The literals are split so that the hex escape does not swallow the letters after it.
    EXPECT_TRUE(songs.out.contains("\xC3\x9C" "ber \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F"));

    // The table opens with <All Songs>, which lists every index, and an empty On-The-Go list, then
    // the three built lists, so "Mix\tTab" has slot 2 and prints its tab as a space.
    const CliRun playlists = runTool(withRoot(ipod.root(), QStringLiteral("playlists")));
    EXPECT_EQ(playlists.exitCode, 0) << playlists.err.toStdString();
    EXPECT_EQ(playlists.outLines(), QStringList({tabbed({"0", "<All Songs>", "4", "0", "1", "2", "3"}),
                                                 tabbed({"1", "On-The-Go", "0"}),
                                                 tabbed({"2", "Mix Tab", "3", "2", "0", "2"}),
                                                 tabbed({"3", "Podcasts", "1", "1"}), tabbed({"4", "Empty", "0"})}));
}

// A database of some megabytes: the program grows its heap for the read in one step and leaves
// what it read to the end of the process. Every song's texts must come out whole all the same.
TEST(CliOutput, largeDatabaseReadWhole)
{
    constexpr int kSongs = 12000;
    QList<dbbuilder::BuiltSong> songs;
    for (int i = 0; i < kSongs; ++i) {
        dbbuilder::BuiltSong song;
        song.id = 1000 + i;
        song.title = QStringLiteral("Title number %1 of a long list, with words to make it longer").arg(i);
        // Artists and albums repeat, so many songs share the same strings.
        song.artist = QStringLiteral("Artist %1").arg(i % 5000);
        song.album = QStringLiteral("Album %1").arg(i % 7000);
        song.location = QStringLiteral(":iPod_Control:Music:F%1:S%2.mp3").arg(i % 50, 2, 10, QLatin1Char('0')).arg(i);
        song.lengthMs = 1000 * static_cast<quint32>(60 + i % 300);
        // One megabyte each, so the size line reads kSongs MB.
        song.sizeBytes = 1048576;
        songs << song;
    }
    testutil::TempIPod ipod;
    ipod.writeDatabase(dbbuilder::buildDatabase(songs, {{QStringLiteral("Every third"), {1000, 1003, 1006}}},
                                                dbbuilder::Layout::Modern));
    // 4 << 20 bytes is 4 MB; a smaller file would not test the large read.
    ASSERT_GT(QFileInfo(ipod.databasePath()).size(), 4 << 20);

    const CliRun info = runTool(withRoot(ipod.root(), QStringLiteral("info")));
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    qint64 seconds = 0;
    for (const dbbuilder::BuiltSong &song : songs)
        seconds += song.lengthMs / 1000;
    // Only the first four lines. "playlists: 3" counts the built list together with <All Songs>
    // and On-The-Go.
    EXPECT_EQ(info.outLines().mid(0, 4),
              QStringList({QStringLiteral("songs: %1").arg(kSongs), QStringLiteral("playlists: 3"),
                           QStringLiteral("play time: ") + hms(seconds), QStringLiteral("size: %1 MB").arg(kSongs)}));

    const CliRun listed = runTool(withRoot(ipod.root(), QStringLiteral("songs")));
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList lines = listed.outLines();
    ASSERT_EQ(lines.size(), kSongs);
    for (int i = 0; i < kSongs; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        // Exactly 13 fields shows that no text ran into a neighbour. The ASSERT stops the loop at
        // the first bad line.
        ASSERT_EQ(fields.size(), 13) << lines[i].toStdString();
        ASSERT_EQ(fields[2], songs[i].title);
        ASSERT_EQ(fields[3], songs[i].artist);
        ASSERT_EQ(fields[4], songs[i].album);
        ASSERT_EQ(fields[11], QString(songs[i].location).replace(QLatin1Char(':'), QLatin1Char('\\')));
    }

    const CliRun playlists = runTool(withRoot(ipod.root(), QStringLiteral("playlists")));
    ASSERT_EQ(playlists.exitCode, 0) << playlists.err.toStdString();
    // value(2) gives an empty string when the line is missing, so a short output fails the check
    // without an out-of-range read. Ids 1000, 1003 and 1006 are indexes 0, 3 and 6.
    EXPECT_EQ(playlists.outLines().value(2), tabbed({"2", "Every third", "3", "0", "3", "6"}));
}

TEST(CliOutput, databaseWrittenByLibgpodAsLibgpodReadsIt)
{
    testutil::TempIPod ipod;
    gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(40, 7);
    QString error;
    // Position 40 names no song and is left out.
    const QList<quint32> onTheGo{2, 0, 39, 40};
    // On-The-Go is given as song positions; 2, 0 and 39 are kept in that order.
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), written, onTheGo, &error)) << error.toStdString();
    // The expectations below come from what libgpod reads back, not from `written`.
    const auto peer = gpodpeer::readDatabase(ipod.databasePath(), &error);
    ASSERT_TRUE(peer) << error.toStdString();
    ASSERT_EQ(peer->songs.size(), 40);

    qint64 seconds = 0;
    double megabytes = 0;
    QStringList expectedSongs;
    for (qsizetype i = 0; i < peer->songs.size(); ++i) {
        const gpodpeer::PeerSong &song = peer->songs[i];
        // Each length is rounded to whole seconds, halves to even, before it is summed.
        const qint64 length = std::llround(std::nearbyint(song.lengthMs / 1000.0));
        seconds += length;
        // The total is rounded after each song's one-decimal size is added. In the byte-built test
        // this gives 3.4 → 3, + 4 → 7, + 0 → 7, + 10.1 → 17.
        megabytes = std::nearbyint(megabytes + sizeText(song.sizeBytes).toDouble());
        expectedSongs.append(tabbed({QString::number(i), QString::number(song.id), song.title, song.artist, song.album,
                                     song.genre, hms(length), sizeText(song.sizeBytes), QString::number(song.trackNr),
                                     QString::number(std::lrint(song.rating / 20.0)), song.filetype,
                                     QString(song.ipodPath).replace(QLatin1Char(':'), QLatin1Char('\\')),
                                     song.comment}));
    }

    const CliRun info = runTool(withRoot(ipod.root(), QStringLiteral("info")));
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    // libgpod's file holds the master and five playlists; the table adds <All Songs> and On-The-Go.
    EXPECT_EQ(info.outLines(),
              QStringList({QStringLiteral("songs: 40"), QStringLiteral("playlists: 7"),
                           QStringLiteral("play time: ") + hms(seconds),
                           QStringLiteral("size: %1 MB").arg(static_cast<qint64>(megabytes)),
                           QStringLiteral("database version: 48"), QStringLiteral("updates allowed: yes"),
                           QStringLiteral("signing: none"), QStringLiteral("signature: none")}));

    const CliRun songs = runTool(withRoot(ipod.root(), QStringLiteral("songs")));
    EXPECT_EQ(songs.exitCode, 0) << songs.err.toStdString();
    EXPECT_EQ(songs.outLines(), expectedSongs);

    // The playlists in the order they were written (libgpod lists its podcasts grouped by album).
    QHash<quint32, int> indexOfId;
    for (qsizetype i = 0; i < written.songs.size(); ++i)
        indexOfId.insert(written.songs[i].id, static_cast<int>(i));
    QStringList expectedPlaylists;
    QStringList allSongs{QStringLiteral("0"), QStringLiteral("<All Songs>"), QStringLiteral("40")};
    for (int i = 0; i < 40; ++i)
        allSongs.append(QString::number(i));
    expectedPlaylists.append(tabbed(allSongs));
    // On-The-Go lists positions 2, 0 and 39; position 40 is dropped, which leaves 3 songs.
    expectedPlaylists.append(tabbed({"1", "On-The-Go", "3", "2", "0", "39"}));
    for (qsizetype k = 0; k < written.playlists.size(); ++k) {
        const gpodpeer::PeerPlaylist &playlist = written.playlists[k];
        // The written playlists follow <All Songs> and On-The-Go, so list k has slot k + 2.
        QStringList fields{QString::number(k + 2), playlist.name, QString::number(playlist.songIds.size())};
        for (quint32 id : playlist.songIds)
            fields.append(QString::number(indexOfId.value(id, -1)));
        expectedPlaylists.append(tabbed(fields));
    }
    const CliRun playlists = runTool(withRoot(ipod.root(), QStringLiteral("playlists")));
    EXPECT_EQ(playlists.exitCode, 0) << playlists.err.toStdString();
    EXPECT_EQ(playlists.outLines(), expectedPlaylists);
}

TEST(CliOutput, disallowedDatabaseNamesTheReason)
{
    const struct {
        const char *name;
        void (*damage)(dbbuilder::BuildOptions &);
        QString reasonLine;
        bool whole;  // the reason is the whole line, not only its start
    } cases[] = {
        {"first playlist not mhyp", [](dbbuilder::BuildOptions &o) { o.masterPlaylistTag = "mhyq"; }, QStringLiteral("reason: Global MHYP entry not found."),
         true},
        // A signed database on an iPod that names no FireWire GUID: Tarvex could not sign what it writes.
        {"signed database", [](dbbuilder::BuildOptions &o) { o.hashingScheme = 1; },
         QStringLiteral("reason: Tarvex cannot update the database of this iPod: the iPod shows no music unless the "
                        "database is signed with the iPod's FireWire GUID, and Tarvex cannot find it."),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempIPod ipod;
        dbbuilder::BuildOptions options;
        // Each case changes one option of an otherwise valid build.
        c.damage(options);
        ipod.writeDatabase(awkwardDatabase(options));
        const CliRun info = runTool(withRoot(ipod.root(), QStringLiteral("info")));
        EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
        const QStringList lines = info.outLines();
        // Nine lines, because a reason line is inserted after "updates allowed: no".
        ASSERT_EQ(lines.size(), 9) << info.out.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("songs: 4"));
        EXPECT_EQ(lines[5], QStringLiteral("updates allowed: no"));
        if (c.whole)
            EXPECT_EQ(lines[6], c.reasonLine);
        else
            EXPECT_TRUE(lines[6].startsWith(c.reasonLine)) << lines[6].toStdString();
        EXPECT_EQ(lines[7], c.whole ? QStringLiteral("signing: none")
                                    : QStringLiteral("signing: hash58 (Tarvex cannot sign for this iPod)"));
        EXPECT_EQ(lines[8], QStringLiteral("signature: none"));
    }
}

TEST(CliOutput, signatureOfAClassicAndItsRepair)
{
    testutil::TempIPod ipod;
    // Gives the iPod a model number and a FireWire GUID, so the database can be signed for it.
    testutil::writeFile(ipod.root() + QStringLiteral("/iPod_Control/Device/SysInfo"),
                        "ModelNumStr: xB029\nFirewireGuid: 0x000A27001A26973B\n");
    gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(5, 3);
    QString error;
    // Unlike writeDatabase, this writes the database signed for the device named in SysInfo.
    ASSERT_TRUE(gpodpeer::writeDatabaseForDevice(ipod.root(), written, &error)) << error.toStdString();
    // Lines from index 5 on: updates allowed, model, signing and signature.
    const auto signingLines = [&ipod] {
        const CliRun info = runTool(withRoot(ipod.root(), QStringLiteral("info")));
        EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
        return info.outLines().mid(5);
    };
    const QStringList validLines{QStringLiteral("updates allowed: yes"), QStringLiteral("model: iPod Classic (xB029)"),
                                 QStringLiteral("signing: hash58"), QStringLiteral("signature: valid")};
    EXPECT_EQ(signingLines(), validLines);

    // Another program left a wrong signature: info says so, and sign mends it.
    QByteArray damaged = ipod.readDatabase();
    // Flips the lowest bit of one byte of the file; info must then report the signature as
    // invalid.
    damaged[0x58] = static_cast<char>(damaged[0x58] ^ 1);
    ipod.writeDatabase(damaged);
    QStringList invalidLines = validLines;
    invalidLines.last() = QStringLiteral("signature: invalid");
    EXPECT_EQ(signingLines(), invalidLines);
    const CliRun sign = runTool(withRoot(ipod.root(), QStringLiteral("sign")));
    EXPECT_EQ(sign.exitCode, 0) << sign.err.toStdString();
    EXPECT_EQ(sign.outLines(), QStringList{QStringLiteral("The database was signed for this iPod.")});
    EXPECT_EQ(signingLines(), validLines);

    // An iPod that needs no signature is left alone.
    testutil::TempIPod older;
    // Written without SysInfo and without signing.
    gpodpeer::PeerDatabase plain = gpodpeer::makeVariedDatabase(5, 3);
    ASSERT_TRUE(gpodpeer::writeDatabase(older.root(), plain, {}, &error)) << error.toStdString();
    const QByteArray before = older.readDatabase();
    const CliRun refused = runTool(withRoot(older.root(), QStringLiteral("sign")));
    // Exit code 1 rather than the usage code 2, and the file is left byte for byte as it was.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errLines(), QStringList{QStringLiteral("This iPod needs no signature on its database. Nothing was changed.")});
    EXPECT_EQ(older.readDatabase(), before);
}

// The first two lines on standard error when no iPod is found.
const QStringList kNotOnIPod{
    QStringLiteral("You should be running Tarvex from your iPod's drive. (This appears in your file manager when the iPod "
                   "is docked)."),
    QStringLiteral("Tarvex will now attempt to find the iPod drive for you. Simply copy tarvex into the drive "
                   "which pops up!")};

TEST(CliFailures, noIPodAtTheRoot)
{
    QTemporaryDir empty;
    QTemporaryDir noItunes;  // an iPod_Control folder without its iTunes folder
    ASSERT_TRUE(QDir(noItunes.path()).mkpath(QStringLiteral("iPod_Control/Music")));
    // Both roots must give the same first two lines of the not-on-the-iPod message.
    for (const QString &root : {empty.path(), noItunes.path()}) {
        SCOPED_TRACE(root.toStdString());
        const CliRun run = runTool(withRoot(root, QStringLiteral("songs")));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        // Then either the drive search opens a drive, finds one without an iPod, or says it found none;
        // which one depends on this machine's drives.
        EXPECT_EQ(run.errLines().mid(0, 2), kNotOnIPod) << run.err.toStdString();
    }
}

TEST(CliFailures, unreadableDatabaseGivesTheStartupErrorMessage)
{
    dbbuilder::DatabaseMap map;
    // map records where each song record starts, so one length field can be overwritten.
    QByteArray longSong = dbbuilder::buildDatabase(awkwardSongs(), {}, dbbuilder::Layout::Old12, {}, &map);
    qToLittleEndian<quint32>(0x7fffff00u, longSong.data() + map.songOffsets[0] + 8);  // runs past its section

    const struct {
        const char *name;
        std::optional<QByteArray> database;  // nullopt: no database file in the iTunes folder
        // The error number expected in the message: 321 for each damaged file and 53 when the file
        // is missing.
        int number;
    } cases[] = {
        {"empty file", QByteArray(), 321},
        {"not a database", QByteArray("This is not an iTunesDB, only some text in its place.\n"), 321},
        {"song record runs past its section", longSong, 321},
        {"no database file", std::nullopt, 53},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempIPod ipod;
        if (c.database)
            ipod.writeDatabase(*c.database);
        const CliRun run = runTool(withRoot(ipod.root(), QStringLiteral("info")));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        const QStringList lines = run.errLines();
        // Six lines: the warning, a blank line, the help pointer, a blank line, the error number
        // and a description.
        ASSERT_EQ(lines.size(), 6) << run.err.toStdString();
        EXPECT_EQ(lines.mid(0, 5),
                  QStringList({QStringLiteral("Warning: Tarvex encountered an error while loading!"), QString(),
                               QStringLiteral("Please see the FAQ on the Tarvex website (%1) for help.")
                                   .arg(productinfo::kWebsite),
                               QString(), QStringLiteral("Please note: Error number: %1").arg(c.number)}));
        EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Error description: "))) << lines[5].toStdString();
        EXPECT_GT(lines[5].size(), 20);
        // The reader never makes a database that was not there.
        EXPECT_EQ(QFileInfo::exists(ipod.databasePath()), c.database.has_value());
    }
}

TEST(CliFailures, usageErrorsExitWithTwo)
{
    testutil::TempIPod ipod;
    ipod.writeDatabase(awkwardDatabase());
    const struct {
        QStringList arguments;
        const char *firstLine;  // before the usage; none when the usage comes first
    } cases[] = {
        {{}, nullptr},
        {{QStringLiteral("sync")}, "unknown command: sync"},
        {{QStringLiteral("--ipod")}, nullptr},
        {{QStringLiteral("--ipod"), ipod.root()}, nullptr},
        {{QStringLiteral("--ipod"), ipod.root(), QStringLiteral("bogus")}, "unknown command: bogus"},
        {{QStringLiteral("--halp")}, "unknown command: --halp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        // When a case has a first line, that line and a newline come before the usage text.
        const QByteArray usage = c.firstLine ? QByteArray(c.firstLine) + "\n" : QByteArray();
        EXPECT_TRUE(run.err.startsWith(usage + "usage: tarvex-cli [--ipod ROOT] COMMAND\n")) << run.err.toStdString();
    }
}

// What a newcomer types first: the usage asked for goes to standard output and is no error, the
// version is told, and a root that does not exist is named rather than searched for.
TEST(CliFailures, helpVersionAndAMissingRoot)
{
    // Help asked for goes to standard output with exit code 0.
    for (const char *help : {"--help", "-h"}) {
        const CliRun run = runTool({QString::fromLatin1(help)});
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_TRUE(run.out.startsWith("usage: tarvex-cli [--ipod ROOT] COMMAND\n")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("  copy [--template T]"));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    const CliRun version = runTool({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.outText(), QStringLiteral("tarvex-cli ") + productinfo::kVersion + QLatin1Char('\n'));

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no such iPod"));
    // A root given by --ipod that does not exist is named and not searched for.
    const CliRun run = runTool(withRoot(missing, QStringLiteral("songs")));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.errText(), QStringLiteral("No such folder: ") + missing + QLatin1Char('\n'));
}

// A copy of the program placed on the iPod finds the iPod above its own folder.
TEST(CliRoot, programOnTheIPodFindsItsRoot)
{
    testutil::TempIPod ipod;
    ipod.writeDatabase(awkwardDatabase());
    // The copy goes one level down, at the root itself (the empty folder gives root + "/"), and
    // three levels down.
    for (const QString &folder : {QStringLiteral("Tools"), QString(), QStringLiteral("Tools/deeper/bin")}) {
        SCOPED_TRACE(folder.toStdString());
        const QString programFolder = ipod.root() + QLatin1Char('/') + folder;
        ASSERT_TRUE(QDir().mkpath(programFolder));
        const QString program = programFolder + QStringLiteral("/tarvex-cli");
        // QFile::copy does not replace an existing file, so any earlier copy is removed first.
        QFile::remove(program);
        ASSERT_TRUE(QFile::copy(kCli, program));

        const CliRun run = runTool({QStringLiteral("songs")}, program);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.outLines();
        // Four lines, one for each song of awkwardDatabase.
        ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("0\t101\tTab here\t"))) << lines[0].toStdString();
    }
}

// Started through the system's dynamic loader, as on a FAT drive that lets no program run: the
// kernel then names the loader as the running program, yet the copy on the iPod still finds it.
TEST(CliRoot, programStartedThroughTheLoaderFindsItsRoot)
{
    // The x86-64 Linux loader; on other systems the ASSERT ends the test.
    const QString loader = QStringLiteral("/lib64/ld-linux-x86-64.so.2");
    ASSERT_TRUE(QFileInfo::exists(loader));
    testutil::TempIPod ipod;
    ipod.writeDatabase(awkwardDatabase());
    const QString programFolder = ipod.root() + QStringLiteral("/Tarvex");
    ASSERT_TRUE(QDir().mkpath(programFolder));
    const QString program = programFolder + QStringLiteral("/tarvex-cli");
    ASSERT_TRUE(QFile::copy(kCli, program));
    // No execute permission, as on a drive mounted with "showexec".
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));

    // The loader runs the program named by its first argument.
    const CliRun run = runTool({program, QStringLiteral("songs")}, loader);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("0\t101\tTab here\t"))) << lines[0].toStdString();
}

// A copy in a folder with no iPod above it meets the not-on-the-iPod branch.
TEST(CliRoot, programAwayFromAnyIPod)
{
    QTemporaryDir folder;
    const QString program = folder.path() + QStringLiteral("/tarvex-cli");
    // A bare temporary folder, with no iPod_Control anywhere above it.
    ASSERT_TRUE(QFile::copy(kCli, program));
    const CliRun run = runTool({QStringLiteral("info")}, program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(run.errLines().mid(0, 2), kNotOnIPod) << run.err.toStdString();
}

}  // namespace

TEST(CliUpdates, removeAndAddSongs)
{
    testutil::TempIPod ipod;
    gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(12, 5);
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), written, {}, &error)) << error.toStdString();
    // remove prints each removed song as "artist - title".
    const QString first = written.songs[0].artist + QStringLiteral(" - ") + written.songs[0].title;
    const QString third = written.songs[2].artist + QStringLiteral(" - ") + written.songs[2].title;

    // Index 2 is given twice. It is removed once, and the songs are printed in index order: first,
    // then third.
    const CliRun removed = runTool({QStringLiteral("--ipod"), ipod.root(), QStringLiteral("remove"), QStringLiteral("2"),
                                    QStringLiteral("0"), QStringLiteral("2")});
    EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    // A blank line and the write steps follow the removed songs.
    EXPECT_EQ(removed.outLines(), QStringList({first, third, QString(), QStringLiteral("Writing changes to iPod database..."),
                                               QStringLiteral("Creating iTunesDB backup..."),
                                               QStringLiteral("Process complete!")}));

    QTemporaryDir source;
    const QString file = source.path() + QStringLiteral("/Fresh Tune.mp3");
    const QByteArray audio = mp3maker::audioBytes(3000);
    testutil::writeFile(file, audio);
    // The length is given in seconds (95 becomes 95000 ms), and the title is the file name.
    const CliRun added = runTool({QStringLiteral("--ipod"), ipod.root(), QStringLiteral("add"), QStringLiteral("--artist"),
                                  QStringLiteral("Añadido"), QStringLiteral("--length"), QStringLiteral("95"), file});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.outLines(), QStringList{QStringLiteral("Fresh Tune.mp3")});

    // libgpod, reading on its own, sees the ten songs left and the new one behind them.
    const auto peer = gpodpeer::readDatabase(ipod.databasePath(), &error);
    ASSERT_TRUE(peer) << error.toStdString();
    ASSERT_EQ(peer->songs.size(), 11);
    // Songs 0 and 2 are gone, so song 1 now comes first, and the new song is last.
    EXPECT_EQ(peer->songs[0].id, written.songs[1].id);
    EXPECT_EQ(peer->songs.last().title, QStringLiteral("Fresh Tune.mp3"));
    EXPECT_EQ(peer->songs.last().artist, QStringLiteral("Añadido"));
    EXPECT_EQ(peer->songs.last().lengthMs, 95000);
    EXPECT_EQ(peer->songs.last().sizeBytes, 3000u);

    const CliRun songs = runTool(withRoot(ipod.root(), QStringLiteral("songs")));
    const QStringList fields = songs.outLines().last().split(QLatin1Char('\t'));
    ASSERT_GE(fields.size(), 12);
    // resolveIPodPath turns field 11 into a real file, which must hold the source's exact bytes.
    const auto copy = platform::resolveIPodPath(ipod.root(), fields[11]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(testutil::readFile(*copy), audio);
}

TEST(CliUpdates, refusedUpdatesChangeNothing)
{
    testutil::TempIPod ipod;
    dbbuilder::BuildOptions options;
    // With this tag, updates are disallowed, as disallowedDatabaseNamesTheReason shows.
    options.masterPlaylistTag = "mhyq";
    ipod.writeDatabase(awkwardDatabase(options));
    const QByteArray before = ipod.readDatabase();

    // A disallowed update exits with code 1 and a warning on standard error.
    const CliRun disallowed = runTool({QStringLiteral("--ipod"), ipod.root(), QStringLiteral("remove"), QStringLiteral("1")});
    EXPECT_EQ(disallowed.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(disallowed.err).startsWith(QStringLiteral("Tarvex encountered a possible problem")))
        << disallowed.err.toStdString();

    // Each case is a usage error: no index, an index past the four songs, an index that is not a
    // number, no file, a missing file, a track that is not a number, and --ipod placed after the
    // command.
    const struct {
        QStringList arguments;
    } usage[] = {
        {{QStringLiteral("remove")}},
        {{QStringLiteral("remove"), QStringLiteral("99")}},
        {{QStringLiteral("remove"), QStringLiteral("one")}},
        {{QStringLiteral("add")}},
        {{QStringLiteral("add"), QStringLiteral("/no/such/file.mp3")}},
        {{QStringLiteral("add"), QStringLiteral("--track"), QStringLiteral("x"), QStringLiteral("/etc/hostname")}},
        {{QStringLiteral("songs"), QStringLiteral("--ipod"), QStringLiteral("/elsewhere")}},
    };
    for (const auto &c : usage) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run = runTool(QStringList{QStringLiteral("--ipod"), ipod.root()} + c.arguments);
        EXPECT_EQ(run.exitCode, 2);
    }
    // Neither the refused update nor the usage errors changed the database.
    EXPECT_EQ(ipod.readDatabase(), before);
    // No backup was made, since nothing was written.
    EXPECT_FALSE(QFile::exists(ipod.itunesFolder() + QStringLiteral("/itunesdb.txBackup")));
}
