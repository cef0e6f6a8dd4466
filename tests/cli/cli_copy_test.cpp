// tarvex-cli copy and m3u on the demo iPod, run as separate processes the way scripts run them:
// copies byte-identical to the iPod's files, named and placed by the template, whole playlists in
// folders of their own, the report, the iTunes import file, the M3U file and the usage errors.
#include "tests/support/clirun.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testutil::CliRun;

// The demo tool and the program each get two minutes at most.
constexpr int kRunLimitMs = 120000;

struct DemoSong {
    QString title, artist, file;  // file: the real path on the iPod
};

// One demo iPod for the whole suite, made by the demo tool.
class CliCopyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_root = s_dir->filePath(QStringLiteral("demo"));
        const CliRun made = testutil::runProgram(QStringLiteral(TARVEX_MAKE_DEMO_IPOD), {s_root}, kRunLimitMs);
        ASSERT_EQ(made.exitCode, 0) << made.errText().toStdString();
        const CliRun songs = cli({QStringLiteral("songs")});
        for (const QString &line : songs.outLines()) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            QString file = fields.at(11);
            s_songs.append({fields.at(2), fields.at(3), s_root + file.replace(QLatin1Char('\\'), QLatin1Char('/'))});
        }
        for (const QString &line : cli({QStringLiteral("playlists")}).outLines())
            s_playlists.append(line.split(QLatin1Char('\t')));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_songs.clear();
        s_playlists.clear();
    }
    static CliRun cli(QStringList arguments)
    {
        arguments.prepend(s_root);
        arguments.prepend(QStringLiteral("--ipod"));
        return testutil::runProgram(QStringLiteral(TARVEX_CLI_PATH), arguments, kRunLimitMs);
    }
    QStringList pcFiles() const { return testutil::filesBelow(m_pc.path()); }
    // The `playlists` line of the playlist titled `title`.
    static QStringList playlistTitled(const QString &title)
    {
        for (const QStringList &p : std::as_const(s_playlists)) {
            if (p.at(1) == title)
                return p;
        }
        return {};
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_root;
    static inline QList<DemoSong> s_songs;
    static inline QList<QStringList> s_playlists;
    QTemporaryDir m_pc;
};

TEST_F(CliCopyTest, SongsCopiedByteForByteUnderTheirTemplateNames)
{
    ASSERT_GE(s_songs.size(), 200);
    const QString folder = m_pc.filePath(QStringLiteral("out"));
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
        EXPECT_FALSE(testutil::readFile(target).isEmpty());
    }
    EXPECT_EQ(lines.at(3), QString(61, QLatin1Char('-')));
    EXPECT_TRUE(lines.contains(QStringLiteral("Selected Songs: 3")));
    EXPECT_EQ(lines.last(), QString(61, QLatin1Char('-')));

    // Again: every target exists and is skipped; with --existing overwrite each is copied again.
    const CliRun again = cli({QStringLiteral("copy"), QStringLiteral("--template"), QStringLiteral("%n\\%t"), folder, QStringLiteral("0")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.outLines().first(), QStringLiteral("not copied: ") + lines.at(0) + QStringLiteral(" exists"));
    EXPECT_TRUE(again.outLines().contains(QStringLiteral("Data Transferred: 0 MB")));
    const CliRun over = cli({QStringLiteral("copy"), QStringLiteral("--existing"), QStringLiteral("overwrite"),
                          QStringLiteral("--template"), QStringLiteral("%n\\%t"), folder, QStringLiteral("0")});
    EXPECT_EQ(over.exitCode, 0);
    EXPECT_EQ(over.outLines().first(), lines.at(0));
}

TEST_F(CliCopyTest, TwoPlaylistsIntoFoldersWithAnImportFile)
{
    const QStringList first = playlistTitled(QStringLiteral("Road Trip"));
    const QStringList second = playlistTitled(QString::fromUtf8("Jazz & Blues – Été"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    const CliRun copied = cli({QStringLiteral("copy"), QStringLiteral("--playlists"), QStringLiteral("--itunes-xml"), m_pc.path(),
                            first.at(0), second.at(0)});
    ASSERT_EQ(copied.exitCode, 0) << copied.errText().toStdString();
    const int total = first.at(2).toInt() + second.at(2).toInt();
    EXPECT_TRUE(copied.outLines().contains(QStringLiteral("Selected Songs: %1").arg(total)));
    const QString xml = m_pc.filePath(QStringLiteral("iTunes Import.xml"));
    EXPECT_TRUE(copied.outLines().contains(QStringLiteral("Created ") + xml + QStringLiteral(".")));
    for (const QStringList &playlist : {first, second}) {
        const QString sub = m_pc.filePath(playlist.at(1)) + QLatin1Char('/');
        for (int k = 3; k < playlist.size(); ++k) {
            const DemoSong &song = s_songs.at(playlist.at(k).toInt());
            QString name = (song.artist.trimmed().isEmpty() ? QStringLiteral("(Tag Missing)") : song.artist.trimmed());
            // Only songs whose tags need no cleaning are checked by name.
            if (name.contains(QRegularExpression(QStringLiteral("[?/*:\\\\#<>|\".]"))) ||
                song.title.contains(QRegularExpression(QStringLiteral("[?/*:\\\\#<>|\".]"))) || song.title.trimmed().isEmpty() ||
                song.title != song.title.trimmed())
                continue;
            const QString target = sub + name + QStringLiteral(" - ") + song.title + QStringLiteral(".mp3");
            EXPECT_EQ(testutil::readFile(target), testutil::readFile(song.file)) << target.toStdString();
        }
    }
    const QByteArray text = testutil::readFile(xml);
    EXPECT_EQ(text.count("<key>Track ID</key>"), total);
    EXPECT_TRUE(text.contains((QStringLiteral("file://localhost") + m_pc.filePath(first.at(1))).toUtf8()));
}

// The demo's long titles make names longer than the file system takes: those songs fail, the others
// are copied, and the exit code says so.
TEST_F(CliCopyTest, NamesTooLongFailPerSong)
{
    const QStringList favourites = playlistTitled(QString::fromUtf8("Favourites ★"));
    ASSERT_FALSE(favourites.isEmpty());
    const CliRun copied = cli({QStringLiteral("copy"), QStringLiteral("--playlists"), m_pc.path(), favourites.at(0)});
    EXPECT_EQ(copied.exitCode, 1);
    const QStringList failed = copied.outLines().filter(QStringLiteral("not copied: - There was a problem writing file "));
    EXPECT_FALSE(failed.isEmpty());
    for (const QString &line : failed)
        EXPECT_TRUE(line.endsWith(QStringLiteral("(File name too long)"))) << line.toStdString();
    EXPECT_GT(pcFiles().size(), 0);
    for (const QString &file : pcFiles())
        EXPECT_FALSE(QFileInfo(file).fileName().startsWith(QLatin1Char('.'))) << file.toStdString();  // no temporary left
}

TEST_F(CliCopyTest, M3UNamesFilesThatExist)
{
    const QString path = m_pc.filePath(QStringLiteral("demo.m3u"));
    const QStringList playlist = playlistTitled(QStringLiteral("Road Trip"));
    const CliRun written = cli({QStringLiteral("m3u"), QStringLiteral("--playlists"), path, playlist.at(0)});
    ASSERT_EQ(written.exitCode, 0) << written.errText().toStdString();
    const QStringList lines = QString::fromUtf8(testutil::readFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), playlist.at(2).toInt());
    for (int k = 0; k < lines.size(); ++k) {
        EXPECT_TRUE(QFileInfo(lines.at(k)).isFile()) << lines.at(k).toStdString();
        EXPECT_EQ(lines.at(k), QFileInfo(s_songs.at(playlist.at(3 + k).toInt()).file).absoluteFilePath());
    }
}

TEST_F(CliCopyTest, UsageErrorsGiveTheCheckMessages)
{
    struct Case {
        QStringList args;
        const char *message;
    };
    const Case cases[] = {
        {{QStringLiteral("copy"), QStringLiteral("--template"), QStringLiteral("%a:%t"), m_pc.path(), QStringLiteral("0")},
         "The song file name format contains invalid filename characters!"},
        {{QStringLiteral("copy"), QStringLiteral("relative/folder"), QStringLiteral("0")},
         "You cant transfer files to a drive which doesn't exist on your computer!"},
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
        EXPECT_TRUE(refused.errText().startsWith(QString::fromUtf8(c.message))) << refused.errText().toStdString();
    }
    EXPECT_TRUE(pcFiles().isEmpty());
}

}  // namespace
