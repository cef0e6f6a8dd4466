// tarvex-cli copy and m3u on the demo iPod, run as separate processes the way scripts run them:
// copies byte-identical to the iPod's files, named and placed by the template, whole playlists in
// folders of their own, the report, the iTunes import file, the M3U file and the usage errors.
#include "tests/support/clirun.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testutil::CliRun;

// The demo tool and the program each get two minutes at most.
constexpr int kRunLimitMs = 120000;

// One row of the `songs` output kept for later checks: title and artist from fields 2 and 3, and
// the song's audio file as a real path under the demo root, so copies can be compared with it byte
// for byte.
struct DemoSong {
    QString title, artist, file;  // file: the real path on the iPod
};

// One demo iPod for the whole suite, made by the demo tool.
class CliCopyTest : public ::testing::Test {
protected:
    // Runs once before the suite's tests: builds the demo iPod with the demo tool, then reads its
    // song and playlist tables through the CLI itself. On failure ASSERT_EQ returns from this
    // function, which leaves s_songs and s_playlists empty.
    static void SetUpTestSuite()
    {
        // Kept on the heap so it lives across all tests and is removed only in TearDownTestSuite;
        // destroying it deletes the folder with the demo iPod inside.
        s_dir = new QTemporaryDir;
        s_root = s_dir->filePath(QStringLiteral("demo"));
        const CliRun made = testutil::runProgram(QStringLiteral(TARVEX_MAKE_DEMO_IPOD), {s_root}, kRunLimitMs);
        ASSERT_EQ(made.exitCode, 0) << made.errText().toStdString();
        // cli prepends s_root, so s_root must be set before this call.
        const CliRun songs = cli({QStringLiteral("songs")});
        for (const QString &line : songs.outLines()) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // Field 11 is the song's path on the iPod, relative to the root and with backslash
            // separators. replace turns it into slash form and the root prefix makes it a real
            // file. The local copy is needed because replace changes the string in place and
            // fields is const.
            QString file = fields.at(11);
            s_songs.append({fields.at(2), fields.at(3), s_root + file.replace(QLatin1Char('\\'), QLatin1Char('/'))});
        }
        // Each line is tab separated: slot, title, song count, then the song indexes. It is kept
        // split for playlistTitled.
        for (const QString &line : cli({QStringLiteral("playlists")}).outLines())
            s_playlists.append(line.split(QLatin1Char('\t')));
    }
    // Deleting s_dir removes the demo iPod; the static lists are cleared so no other suite in the
    // same process sees them.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_songs.clear();
        s_playlists.clear();
    }
    // Takes its arguments by value so it can prepend --ipod and the demo root, so every call names
    // the demo iPod: {"songs"} runs as `tarvex-cli --ipod <root> songs`.
    static CliRun cli(QStringList arguments)
    {
        arguments.prepend(s_root);
        arguments.prepend(QStringLiteral("--ipod"));
        return testutil::runProgram(QStringLiteral(TARVEX_CLI_PATH), arguments, kRunLimitMs);
    }
    // Files below this test's own folder, given relative to it (the climb test expects
    // "a/chosen/..."), so each test sees only what it wrote.
    QStringList pcFiles() const { return testutil::filesBelow(m_pc.path()); }
    // The `playlists` line of the playlist titled `title`.
    static QStringList playlistTitled(const QString &title)
    {
        // Linear search on field 1, the title; the first match wins. An empty list means no such
        // playlist, which most callers check before indexing it.
        for (const QStringList &p : std::as_const(s_playlists)) {
            if (p.at(1) == title)
                return p;
        }
        return {};
    }

    // Shared by every test and set once in SetUpTestSuite; s_songs is indexed by the song index
    // the CLI prints in field 0 and accepts as an argument.
    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_root;
    static inline QList<DemoSong> s_songs;
    static inline QList<QStringList> s_playlists;
    // A fresh folder for each test, so each test starts with no copies.
    QTemporaryDir m_pc;
};

// Copies songs 0, 7 and 42, checks each target and the report, then runs index 0 again to cover
// the skip and overwrite cases.
TEST_F(CliCopyTest, SongsCopiedByteForByteUnderTheirTemplateNames)
{
    // At least 200 songs, so that index 42 exists and the copy covers a spread of the library.
    ASSERT_GE(s_songs.size(), 200);
    const QString folder = m_pc.filePath(QStringLiteral("out"));
    // The song indexes follow the destination folder; the output names one target per index, in
    // the order the indexes were given.
    const CliRun copied = cli({QStringLiteral("copy"), QStringLiteral("--template"), QStringLiteral("%n\\%t"), folder,
                            QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("42")});
    ASSERT_EQ(copied.exitCode, 0) << copied.errText().toStdString();
    const QStringList lines = copied.outLines();
    ASSERT_GE(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString target = lines.at(i);
        SCOPED_TRACE(target.toStdString());
        EXPECT_TRUE(target.startsWith(folder + QLatin1Char('/')));
        EXPECT_TRUE(target.endsWith(QStringLiteral(".mp3")));
        const int song = QList<int>{0, 7, 42}.at(i);
        EXPECT_EQ(testutil::readFile(target), testutil::readFile(s_songs.at(song).file));
        // Guards against both files being empty, where the equality alone would pass.
        EXPECT_FALSE(testutil::readFile(target).isEmpty());
    }
    EXPECT_EQ(lines.at(3), QString(61, QLatin1Char('-')));
    EXPECT_TRUE(lines.contains(QStringLiteral("Selected Songs: 3")));
    // The megabytes of the three files' bytes together, rounded once.
    qint64 bytes = 0;
    for (int song : {0, 7, 42})
        bytes += QFileInfo(s_songs.at(song).file).size();
    // The sum is rounded, not each file: three files of 1.4 MB print 4 here, where rounding each
    // would give 3.
    EXPECT_TRUE(lines.contains(QStringLiteral("Data Transferred: %1 MB").arg(std::nearbyint(double(bytes) / 1048576.0))))
        << bytes << " bytes\n" << copied.outText().toStdString();
    EXPECT_EQ(lines.last(), QString(61, QLatin1Char('-')));

    // Again: every target exists and is skipped; with --existing overwrite each is copied again.
    const CliRun again = cli({QStringLiteral("copy"), QStringLiteral("--template"), QStringLiteral("%n\\%t"), folder, QStringLiteral("0")});
    // The same target now exists, so by default it is kept and named with exactly the path printed
    // before.
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.outLines().first(), QStringLiteral("not copied: ") + lines.at(0) + QStringLiteral(" exists"));
    // Nothing was copied, so the total transferred is 0.
    EXPECT_TRUE(again.outLines().contains(QStringLiteral("Data Transferred: 0 MB")));
    // With overwrite the first line is the plain target path, as on a first copy.
    const CliRun over = cli({QStringLiteral("copy"), QStringLiteral("--existing"), QStringLiteral("overwrite"),
                          QStringLiteral("--template"), QStringLiteral("%n\\%t"), folder, QStringLiteral("0")});
    EXPECT_EQ(over.exitCode, 0);
    EXPECT_EQ(over.outLines().first(), lines.at(0));
}

// Copies two playlists by slot: each playlist goes into a folder named by its title, each song is
// named "artist - title.mp3", and an import file lists every copy.
TEST_F(CliCopyTest, TwoPlaylistsIntoFoldersWithAnImportFile)
{
    const QStringList first = playlistTitled(QStringLiteral("Road Trip"));
    // The title holds an ampersand, an en dash and an accent, and the folder path below is built
    // from it unchanged.
    const QStringList second = playlistTitled(QString::fromUtf8("Jazz & Blues – Été"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    const CliRun copied = cli({QStringLiteral("copy"), QStringLiteral("--playlists"), QStringLiteral("--itunes-xml"), m_pc.path(),
                            first.at(0), second.at(0)});
    ASSERT_EQ(copied.exitCode, 0) << copied.errText().toStdString();
    // Field 2 of a playlists line is its song count; the report counts both lists together.
    const int total = first.at(2).toInt() + second.at(2).toInt();
    EXPECT_TRUE(copied.outLines().contains(QStringLiteral("Selected Songs: %1").arg(total)));
    const QString xml = m_pc.filePath(QStringLiteral("iTunes Import.xml"));
    EXPECT_TRUE(copied.outLines().contains(QStringLiteral("Created ") + xml + QStringLiteral(".")));
    for (const QStringList &playlist : {first, second}) {
        // Each playlist's copies sit in a subfolder named exactly by its title.
        const QString sub = m_pc.filePath(playlist.at(1)) + QLatin1Char('/');
        // Fields from 3 on are song indexes into s_songs.
        for (int k = 3; k < playlist.size(); ++k) {
            const DemoSong &song = s_songs.at(playlist.at(k).toInt());
            // An artist that is blank after trimming is written as "(Tag Missing)" in the file
            // name.
            QString name = (song.artist.trimmed().isEmpty() ? QStringLiteral("(Tag Missing)") : song.artist.trimmed());
            // Only songs whose tags need no cleaning are checked by name.
            if (name.contains(QRegularExpression(QStringLiteral("[?/*:\\\\#<>|\".]"))) ||
                song.title.contains(QRegularExpression(QStringLiteral("[?/*:\\\\#<>|\".]"))) || song.title.trimmed().isEmpty() ||
                song.title != song.title.trimmed())
                continue;
            // For example "<folder>/Road Trip/Artist - Title.mp3".
            const QString target = sub + name + QStringLiteral(" - ") + song.title + QStringLiteral(".mp3");
            EXPECT_EQ(testutil::readFile(target), testutil::readFile(song.file)) << target.toStdString();
        }
    }
    const QByteArray text = testutil::readFile(xml);
    // One Track ID key for each copied song of either list.
    EXPECT_EQ(text.count("<key>Track ID</key>"), total);
    // Each location a percent-encoded URL of a copy inside its playlist's folder.
    QStringList locations;
    static const QRegularExpression kLocation(QStringLiteral("<!\\[CDATA\\[(file://localhost/[^\\]]*)\\]\\]>"));
    for (auto it = kLocation.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        locations << QUrl(it.next().captured(1)).path(QUrl::FullyDecoded);
    EXPECT_EQ(locations.size(), total);
    // At least one location must lie in the first playlist's folder; the folder path is escaped
    // because a title may hold characters that are special in a regular expression.
    EXPECT_FALSE(locations.filter(QRegularExpression(QStringLiteral("^") +
                                                     QRegularExpression::escape(m_pc.filePath(first.at(1)) + QLatin1Char('/'))))
                     .isEmpty());
}

// The demo's long titles make names longer than the file system takes: each is shortened at a
// character boundary before its extension, and every song is copied.
TEST_F(CliCopyTest, NamesTooLongAreShortened)
{
    const QStringList favourites = playlistTitled(QString::fromUtf8("Favourites ★"));
    ASSERT_FALSE(favourites.isEmpty());
    // Copies the playlist into m_pc, so pcFiles sees exactly these copies.
    const CliRun copied = cli({QStringLiteral("copy"), QStringLiteral("--playlists"), m_pc.path(), favourites.at(0)});
    EXPECT_EQ(copied.exitCode, 0) << copied.outText().toStdString();
    // No song may report a failed copy.
    EXPECT_TRUE(copied.outLines().filter(QStringLiteral("not copied: - There was a problem")).isEmpty());
    bool shortened = false;
    for (const QString &file : pcFiles()) {
        const QString name = QFileInfo(file).fileName();
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << file.toStdString();  // no temporary left
        // The limit of 255 is counted in UTF-8 bytes, so a character outside ASCII counts by its
        // bytes.
        EXPECT_LE(name.toUtf8().size(), 255) << file.toStdString();
        EXPECT_TRUE(name.endsWith(QLatin1String(".mp3"))) << file.toStdString();
        // A cut inside a UTF-8 sequence would decode to the replacement character, so none may
        // appear.
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter)) << file.toStdString();
        // A name over 250 bytes shows that shortening kept the name close to the limit.
        shortened = shortened || name.toUtf8().size() > 250;
    }
    EXPECT_TRUE(shortened);  // the demo holds such names, or this test shows nothing
}

// A template whose own text climbs out of the folder is refused before anything is written; pieces
// that climb only once joined are made names of their own.
TEST_F(CliCopyTest, TemplatesThatClimbAreRefused)
{
    // The folder lies two levels below m_pc, so "..\\..\\%t" would point at m_pc itself.
    const QString chosen = m_pc.filePath(QStringLiteral("a/chosen"));
    // The formats use backslash, slash, and a "." part, and each is refused on its own text before
    // any song is looked at.
    for (const char *format : {"..\\..\\%t", "../%t", "%a/./%t"}) {
        const CliRun refused = cli({QStringLiteral("copy"), QStringLiteral("--template"), QString::fromUtf8(format), chosen,
                                    QStringLiteral("3")});
        // Exit code 2, the code every usage error gives.
        EXPECT_EQ(refused.exitCode, 2) << format;
        EXPECT_TRUE(refused.errText().startsWith(QStringLiteral("The song file name format contains invalid filename characters!")))
            << refused.errText().toStdString();
    }
    // No refused run wrote a file.
    EXPECT_TRUE(pcFiles().isEmpty());
    // The slash in this template makes an artist folder inside chosen, so the one copy must land
    // under a/chosen/.
    const CliRun copied = cli({QStringLiteral("copy"), QStringLiteral("--template"), QStringLiteral("%a/%t"), chosen, QStringLiteral("3")});
    EXPECT_EQ(copied.exitCode, 0) << copied.errText().toStdString();
    ASSERT_EQ(pcFiles().size(), 1);
    EXPECT_TRUE(pcFiles().first().startsWith(QStringLiteral("a/chosen/"))) << pcFiles().first().toStdString();
}

TEST_F(CliCopyTest, M3UNamesFilesThatExist)
{
    // The m3u file is written into this test's own folder.
    const QString path = m_pc.filePath(QStringLiteral("demo.m3u"));
    const QStringList playlist = playlistTitled(QStringLiteral("Road Trip"));
    // The iPod named by a relative path: the lines are absolute all the same.
    const CliRun written = testutil::runProgram(QStringLiteral(TARVEX_CLI_PATH),
                                                {QStringLiteral("--ipod"), QDir::current().relativeFilePath(s_root),
                                                 QStringLiteral("m3u"), QStringLiteral("--playlists"), path, playlist.at(0)},
                                                kRunLimitMs);
    ASSERT_EQ(written.exitCode, 0) << written.errText().toStdString();
    // Standard output names the file and the song count, which equals field 2 of the playlist's
    // line.
    EXPECT_EQ(written.outText(), path + QStringLiteral(": %1 songs\n").arg(playlist.at(2)));
    // Lines end in CRLF; SkipEmptyParts drops the empty piece after the last one.
    const QStringList lines = QString::fromUtf8(testutil::readFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), playlist.at(2).toInt());
    for (int k = 0; k < lines.size(); ++k) {
        EXPECT_TRUE(QFileInfo(lines.at(k)).isFile()) << lines.at(k).toStdString();
        EXPECT_TRUE(QFileInfo(lines.at(k)).isAbsolute()) << lines.at(k).toStdString();
        // Line k is the song at field 3 + k, written as the absolute path of its file on the iPod,
        // so the file keeps the playlist's order.
        EXPECT_EQ(lines.at(k), QFileInfo(s_songs.at(playlist.at(3 + k).toInt()).file).absoluteFilePath());
    }
}

TEST_F(CliCopyTest, UsageErrorsGiveTheCheckMessages)
{
    struct Case {
        QStringList args;
        const char *message;
    };
    // Each case breaks one check: a colon in the template, a relative folder, the root folder, an
    // empty folder, an unknown tag, an index past the last song, an unsupported --existing mode
    // and a slot with no playlist.
    const Case cases[] = {
        {{QStringLiteral("copy"), QStringLiteral("--template"), QStringLiteral("%a:%t"), m_pc.path(), QStringLiteral("0")},
         "The song file name format contains invalid filename characters!"},
        {{QStringLiteral("copy"), QStringLiteral("relative/folder"), QStringLiteral("0")},
         "You cant transfer files to a drive which doesn't exist on your computer!"},
        {{QStringLiteral("copy"), QStringLiteral("/"), QStringLiteral("0")},
         "You cant transfer files to a drive which doesn't exist on your computer!"},
        {{QStringLiteral("copy"), QString(), QStringLiteral("0")}, "You must specify a folder to transfer to!"},
        {{QStringLiteral("copy"), QStringLiteral("--template"), QStringLiteral("%x"), m_pc.path(), QStringLiteral("0")},
         "You have used an invalid tag in the filename format.  Please use the key provided above."},
        {{QStringLiteral("copy"), m_pc.path(), QStringLiteral("100000")}, "No song has the index 100000."},
        {{QStringLiteral("copy"), QStringLiteral("--existing"), QStringLiteral("rename"), m_pc.path(), QStringLiteral("0")},
         "--existing takes skip or overwrite, not rename."},
        {{QStringLiteral("m3u"), QStringLiteral("--playlists"), m_pc.filePath(QStringLiteral("a.m3u")), QStringLiteral("999")},
         "No playlist has the slot 999."},
    };
    for (const Case &c : cases) {
        const CliRun refused = cli(c.args);
        EXPECT_EQ(refused.exitCode, 2) << c.message;
        // startsWith, because more text may follow the message.
        EXPECT_TRUE(refused.errText().startsWith(QString::fromUtf8(c.message))) << refused.errText().toStdString();
    }
    // No refused run wrote anything into the test's folder.
    EXPECT_TRUE(pcFiles().isEmpty());
}

}  // namespace
