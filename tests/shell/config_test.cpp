/*
 * Tests of loading and saving the program's settings in a fresh program folder. They cover the
 * defaults and the first save's exact text, round trips, the parsing of column lists, flags and
 * widths, the legacy tarvex.cfg and its replacement by tarvex.ini, links, read-only share mode,
 * and failures. The fixture points the program folder at a temporary directory and clears
 * appSettings(). restart() clears them again and loads, as the next program start would. Failures
 * are forced through platform::setFaultHook, which TearDown clears so that saves in later tests
 * are not affected.
 */
#include "shell/config.h"

#include "platform/fileops.h"
#include "platform/programfolder.h"
#include "shell/modMain.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// Start of every save-failure message. The OS's description and a closing quote follow it.
const QString kSaveFailurePrefix = QStringLiteral("Tarvex was unable to save the config file. The error was '");

// The settings a load gives when no file exists. There are 11 columns, of which the first five are
// shown, and the last one is Filename.
AppSettings defaults()
{
    AppSettings s;
    s.defaultExtractFormat = QStringLiteral("%a - %t");
    s.defaultExtractFolder = QDir::homePath() + QLatin1Char('/');
    s.defaultPlaylistAction = QStringLiteral("view");
    s.defaultSongAction = QStringLiteral("play");
    s.playListsView = QStringLiteral("icon");
    s.allowRemoteAccess = false;
    s.createITunesImportFiles = true;
    s.shownColumns = {true, true, true, true, true, false, false, false, false, false, false};
    s.columnWidths = {150, 100, 100, 100, 50, 100, 60, 100, 100, 100, 100};
    return s;
}

// Compares each of the nine stored fields with its own EXPECT, so a failure names the field that
// differs.
void expectSettings(const AppSettings &actual, const AppSettings &expected)
{
    EXPECT_EQ(actual.defaultExtractFormat, expected.defaultExtractFormat);
    EXPECT_EQ(actual.defaultExtractFolder, expected.defaultExtractFolder);
    EXPECT_EQ(actual.defaultPlaylistAction, expected.defaultPlaylistAction);
    EXPECT_EQ(actual.defaultSongAction, expected.defaultSongAction);
    EXPECT_EQ(actual.playListsView, expected.playListsView);
    EXPECT_EQ(actual.allowRemoteAccess, expected.allowRemoteAccess);
    EXPECT_EQ(actual.createITunesImportFiles, expected.createITunesImportFiles);
    EXPECT_EQ(actual.shownColumns, expected.shownColumns);
    EXPECT_EQ(actual.columnWidths, expected.columnWidths);
}

// The program runs from a fresh folder with no settings; the settings start as before a load.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setProgramFolder(m_dir.path());
        setRunningFromShareOverride(false);
        appSettings() = AppSettings{};
    }
    void TearDown() override
    {
        platform::setFaultHook({});
        setRunningFromShareOverride(std::nullopt);
        platform::setProgramFolder(QString());
    }

    QString iniPath() const { return m_dir.path() + QStringLiteral("/tarvex.ini"); }
    QString legacyPath() const { return m_dir.path() + QStringLiteral("/tarvex.cfg"); }
    // Writes a settings file holding only a [General] section with the given lines.
    void writeIni(const QByteArray &general) const { testutil::writeFile(iniPath(), "[General]\n" + general); }
    // Loads as at the next start: the settings begin cleared again.
    void restart() const
    {
        appSettings() = AppSettings{};
        loadConfig();
    }

    QTemporaryDir m_dir;
};

// The first save writes nine keys in this order. The flags are written as True and False.
// SelectedColumns lists the caption of each shown column followed by a comma. ColumnWidths lists
// only ten of the eleven widths, leaving out Filename.
TEST_F(ConfigTest, WithoutFilesTheDefaultsApplyAndTheFirstSaveWritesTheNineKeys)
{
    EXPECT_EQ(settingsFolder(), m_dir.path() + QLatin1Char('/'));
    loadConfig();
    expectSettings(appSettings(), defaults());

    const UserMessage saved = saveConfig();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(testutil::readFile(iniPath()),
              "[General]\n"
              "defaultExtractFormat=%a - %t\n"
              "defaultExtractFolder=" + QDir::homePath().toUtf8() + "/\n"
              "defaultPlaylistAction=view\n"
              "defaultSongAction=play\n"
              "playListsView=icon\n"
              "allowRemoteAccess=False\n"
              "createITunesImportFiles=True\n"
              "SelectedColumns=Title,Artist,Album,Genre,Length,\n"
              "ColumnWidths=150,100,100,100,50,100,60,100,100,100,\n");
}

// After a save and a restart every field comes back, except that the eleventh (Filename) width
// returns to 100 because it is never written.
TEST_F(ConfigTest, SettingsSurviveASaveAndTheFilenameWidthIsBackToItsDefault)
{
    AppSettings changed;
    changed.defaultExtractFormat = QStringLiteral("%r/%l/%n - %t");
    changed.defaultExtractFolder = QStringLiteral("/home/u/Musik für mich/");
    changed.defaultPlaylistAction = QStringLiteral("transfer");
    changed.defaultSongAction = QStringLiteral("transfer");
    changed.playListsView = QStringLiteral("columns");
    changed.allowRemoteAccess = true;
    changed.createITunesImportFiles = false;
    changed.shownColumns = {false, true, false, false, false, false, false, false, false, true, true};
    changed.columnWidths = {50, 60, 70, 80, 90, 110, 120, 5000, 140, 32767, 250};  // as Options accepts them
    appSettings() = changed;
    const UserMessage saved = saveConfig();

    restart();
    AppSettings expected = changed;
    expected.columnWidths[10] = 100;  // the Filename width is not kept
    expectSettings(appSettings(), expected);
    EXPECT_TRUE(saved.isEmpty());
}

// A column counts as shown only when its caption is followed by a comma, in any case. So "Title"
// alone shows nothing, and in "Filename,Title,Length" Length is not shown. Filename is index 10
// and Title is index 0.
TEST_F(ConfigTest, SelectedColumnsNeedEachCaptionWithItsComma)
{
    struct Case {
        QByteArray line;
        std::array<bool, kSongColumnCount> shown;
    };
    const Case cases[] = {
        {"SelectedColumns=title,ARTIST,\n", {true, true}},
        {"SelectedColumns=Title\n", {}},
        {"SelectedColumns=Filename,Title,Length\n", {true, false, false, false, false, false, false, false, false, false, true}},
        {"SelectedColumns=\n", {}},
        {"", {}},  // the key missing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        writeIni(c.line);
        restart();
        EXPECT_EQ(appSettings().shownColumns, c.shown);
    }
}

// A flag is set only by "true" in any case, after trimming spaces. "Yes", "1" or an empty value
// leave it clear.
TEST_F(ConfigTest, OnlyTrueInAnyCaseSetsAFlag)
{
    struct Case {
        QByteArray value;
        bool flag;
    };
    const Case cases[] = {{"True", true}, {"TRUE", true}, {"true", true}, {"  tRuE  ", true},
                          {"False", false}, {"Yes", false}, {"1", false}, {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        writeIni("allowRemoteAccess=" + c.value + "\ncreateITunesImportFiles=" + c.value + "\n");
        restart();
        EXPECT_EQ(appSettings().allowRemoteAccess, c.flag);
        EXPECT_EQ(appSettings().createITunesImportFiles, c.flag);
    }
}

// With an empty [General] section, texts stay empty and flags stay false, but the widths keep
// their defaults rather than 0.
TEST_F(ConfigTest, MissingKeysLeaveTextsEmptyAndFlagsClearButWidthsAtTheirDefaults)
{
    writeIni("");
    restart();
    AppSettings expected;
    expected.columnWidths = defaults().columnWidths;
    expectSettings(appSettings(), expected);
}

// A stored width follows the Options window's rule: a plain whole number up to 32767, raised to 50
// when below it; one that is not a number keeps its default.
TEST_F(ConfigTest, AStoredWidthFollowsTheOptionsRule)
{
    struct Case {
        QByteArray value;
        std::array<qint16, kSongColumnCount> widths;
    };
    // Traces: "abc" and an empty entry keep 100, and 1 to 10 are raised to 50. " 120 " is trimmed
    // to 120. 99999, 12.5 and +70 keep their default of 100. -40 and 0 become 50. The eleventh
    // value is never read.
    const Case cases[] = {
        {"80,abc,,70,", {80, 100, 100, 70, 50, 100, 60, 100, 100, 100, 100}},
        {"1,2,3,4,5,6,7,8,9,10,11,", {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 100}},
        {" 120 ,99999,-40,12.5,0x20,+70", {120, 100, 50, 100, 50, 100, 60, 100, 100, 100, 100}},
        {"1000,1001,0,32767,32768", {1000, 1001, 50, 32767, 50, 100, 60, 100, 100, 100, 100}},
        {"200", {200, 100, 100, 100, 50, 100, 60, 100, 100, 100, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        writeIni("ColumnWidths=" + c.value + "\n");
        restart();
        EXPECT_EQ(appSettings().columnWidths, c.widths);
    }
}

// When tarvex.ini exists the legacy file is ignored. createITunesImportFiles is false because the
// ini lacks the key, not true as the legacy defaults would give.
TEST_F(ConfigTest, TheIniFileWinsOverTheLegacyFile)
{
    writeIni("defaultExtractFormat=%t\n");
    testutil::writeFile(legacyPath(), "%a\r\n/x/\r\n");
    restart();
    EXPECT_EQ(appSettings().defaultExtractFormat, QStringLiteral("%t"));
    EXPECT_FALSE(appSettings().createITunesImportFiles);
}

// Legacy lines in order: extract format (%b and %B become %l), extract folder, playlist action,
// song action, view, remote access, shown columns, and ten widths. Lines missing at the end keep
// the defaults. createITunesImportFiles has no line and stays true.
TEST_F(ConfigTest, LegacyFileLinesAndTheirDefaults)
{
    struct Case {
        const char *name;
        QByteArray file;
        AppSettings expected;
    };
    std::vector<Case> cases;

    AppSettings twoLines = defaults();
    twoLines.defaultExtractFormat = QStringLiteral("%l - %t");
    twoLines.defaultExtractFolder = QStringLiteral("/media/music/");
    cases.push_back({"two lines", "%b - %t\r\n/media/music/\r\n", twoLines});

    AppSettings bothCases = twoLines;
    bothCases.defaultExtractFormat = QStringLiteral("%l/%l - %t");
    cases.push_back({"%B and %b, LF only", "%B/%b - %t\n/media/music/\n", bothCases});

    AppSettings seven = twoLines;
    seven.defaultPlaylistAction = QStringLiteral("play");
    seven.defaultSongAction = QStringLiteral("transfer");
    seven.playListsView = QStringLiteral("list");
    seven.allowRemoteAccess = true;
    seven.shownColumns = {false, false, true, false, false, false, false, false, false, false, true};
    const QByteArray sevenLines = "%b - %t\r\n/media/music/\r\nplay\r\ntransfer\r\nlist\r\ntrue\r\nalbum,Filename,\r\n";
    cases.push_back({"seven lines", sevenLines, seven});

    AppSettings full = seven;
    // Widths 10 to 40 are raised to 50, 50 to 95 are kept, and Filename stays at 100.
    full.columnWidths = {50, 50, 50, 50, 50, 60, 70, 80, 90, 95, 100};  // below 50 raised; Filename: its default, not 0
    cases.push_back({"seventeen lines", sevenLines + "10\r\n20\r\n30\r\n40\r\n50\r\n60\r\n70\r\n80\r\n90\r\n95\r\n",
                     full});

    AppSettings shortWidths = seven;
    shortWidths.columnWidths = {50, 100, 50, 100, 50, 100, 60, 100, 100, 100, 100};
    // Here "10" becomes 50, "wide" keeps 100 and "30" becomes 50. The widths after these keep
    // their defaults.
    cases.push_back({"ends among the widths, one unreadable", sevenLines + "10\r\nwide\r\n30\r\n", shortWidths});

    AppSettings fourLines = twoLines;
    fourLines.defaultPlaylistAction = QStringLiteral("play");
    fourLines.defaultSongAction = QStringLiteral("transfer");
    cases.push_back({"ends after line 4", "%b - %t\r\n/media/music/\r\nplay\r\ntransfer", fourLines});

    AppSettings emptyColumns = seven;
    emptyColumns.shownColumns = {};
    cases.push_back({"empty column line",
                     "%b - %t\r\n/media/music/\r\nplay\r\ntransfer\r\nlist\r\nTRUE\r\n\r\n", emptyColumns});

    cases.push_back({"empty file", "", defaults()});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testutil::writeFile(legacyPath(), c.file);
        restart();
        expectSettings(appSettings(), c.expected);
    }
}

// The read-only legacy file is deleted by the save, and tarvex.ini takes its converted values. The
// restart then reads those values from the ini.
TEST_F(ConfigTest, TheNextSaveReplacesAReadOnlyLegacyFile)
{
    testutil::writeFile(legacyPath(), "%b - %t\r\n/media/music/\r\n");
    QFile::setPermissions(legacyPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    loadConfig();
    const UserMessage saved = saveConfig();

    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(legacyPath()));
    const QByteArray ini = testutil::readFile(iniPath());
    EXPECT_TRUE(ini.contains("\ndefaultExtractFormat=%l - %t\n"));
    EXPECT_TRUE(ini.contains("\ncreateITunesImportFiles=True\n"));

    restart();
    AppSettings expected = defaults();
    expected.defaultExtractFormat = QStringLiteral("%l - %t");
    expected.defaultExtractFolder = QStringLiteral("/media/music/");
    expectSettings(appSettings(), expected);
}

// The save must put a regular tarvex.ini in place of the link and leave the link's target byte for
// byte as it was. No other file may be left in the folder.
TEST_F(ConfigTest, ASettingsFileThatIsALinkIsReplacedNotWrittenThrough)
{
    // A link to a file outside the program's folder, as one at tarvex.ini or at a name the save
    // writes beside it.
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("elsewhere.txt"));
    const QByteArray precious = "[General]\nsomething=that is not ours\n";
    testutil::writeFile(target, precious);
    ASSERT_TRUE(QFile::link(target, iniPath()));
    loadConfig();
    const UserMessage saved = saveConfig();

    EXPECT_TRUE(saved.isEmpty()) << saved.text.toStdString();
    EXPECT_EQ(testutil::readFile(target), precious);
    EXPECT_FALSE(QFileInfo(iniPath()).isSymLink());
    const QByteArray ini = testutil::readFile(iniPath());
    EXPECT_TRUE(ini.startsWith("[General]\ndefaultExtractFormat=")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("something")) << ini.toStdString();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tarvex.ini")});
}

// In share mode the legacy file is still read, but saveConfig writes nothing, deletes nothing and
// reports no error.
TEST_F(ConfigTest, FromANetworkShareSettingsAreReadButNothingIsWritten)
{
    setRunningFromShareOverride(true);
    testutil::writeFile(legacyPath(), "%b - %t\r\n/media/music/\r\n");
    loadConfig();
    EXPECT_EQ(appSettings().defaultExtractFormat, QStringLiteral("%l - %t"));

    const UserMessage saved = saveConfig();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(legacyPath()));
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
}

// Because the program folder is a file, the save fails. The message is the prefix, a description
// of at least one character, and a closing quote.
TEST_F(ConfigTest, AFailedSaveShowsThePlainMessage)
{
    // The program's "folder" is a file, so nothing can be written beside it.
    const QString notAFolder = m_dir.path() + QStringLiteral("/program");
    testutil::writeFile(notAFolder, "x");
    platform::setProgramFolder(notAFolder);
    loadConfig();
    const UserMessage saved = saveConfig();

    EXPECT_EQ(saved.kind, MessageKind::Plain);
    EXPECT_TRUE(saved.text.startsWith(kSaveFailurePrefix)) << saved.text.toStdString();
    EXPECT_TRUE(saved.text.endsWith(QLatin1Char('\''))) << saved.text.toStdString();
    EXPECT_GT(saved.text.size(), kSaveFailurePrefix.size() + 1);  // a description between the quotes
}

TEST_F(ConfigTest, AFailureMidwayKeepsTheKeysWrittenBeforeIt)
{
    loadConfig();
    int writes = 0;
    // The nth Write in the save matches the nth key in the order of the first save's output. So
    // the sixth write is allowRemoteAccess, and the five keys before it, up to playListsView, are
    // already in the file when the save stops.
    platform::setFaultHook([&writes](platform::FileOp op, const QString &) {
        return op == platform::FileOp::Write && ++writes == 6;  // allowRemoteAccess
    });
    const UserMessage saved = saveConfig();

    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.text.startsWith(kSaveFailurePrefix));
    const QByteArray ini = testutil::readFile(iniPath());
    EXPECT_TRUE(ini.contains("playListsView=icon\n"));
    EXPECT_FALSE(ini.contains("allowRemoteAccess"));
}

TEST_F(ConfigTest, ALegacyFileThatCannotBeDeletedStopsTheSave)
{
    testutil::writeFile(legacyPath(), "%a\r\n/x/\r\n");
    loadConfig();
    // Every Remove fails. The legacy file stays, and the save stops with the failure message
    // before any tarvex.ini exists.
    platform::setFaultHook([](platform::FileOp op, const QString &) { return op == platform::FileOp::Remove; });
    const UserMessage saved = saveConfig();

    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.text.startsWith(kSaveFailurePrefix));
    EXPECT_TRUE(QFileInfo::exists(legacyPath()));
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
}

}  // namespace

// Each case makes tarvex.ini something that is not a settings file. Each must load as the plain
// defaults, and for the FIFO the load must return instead of waiting on it.
TEST_F(ConfigTest, ASettingsFileThatIsNoSettingsFileGivesTheDefaults)
{
    // 100 MB of blank lines once took gigabytes; a binary file or a FIFO is no settings file either.
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"huge", [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // 1 << 20 = 1,048,576 newlines written 8 times makes 8 MiB of blank lines.
             const QByteArray lines(1 << 20, '\n');
             for (int i = 0; i < 8; ++i)
                 file.write(lines);
         }},
        {"binary", [](const QString &path) {
             // sizeof - 1 drops only the array's trailing NUL and keeps the one inside it. The
             // file holds a readable playListsView=list, yet the defaults must still win.
             const char bytes[] = "[General]\nplayListsView=list\n\0\x01\x02\xff";
             testutil::writeFile(path, QByteArray(bytes, sizeof bytes - 1));
         }},
        {"fifo", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file from the previous case is removed first, since mkfifo fails when the path
        // already exists.
        QFile::remove(iniPath());
        c.make(iniPath());
        restart();
        expectSettings(appSettings(), defaults());
    }
}
