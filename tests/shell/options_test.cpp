/*
 * Tests the options logic without a window. Settings become the dialog's values through load. A
 * width box's text is read as a qint16, corrected to the 50 floor or the 100 fallback, and written
 * back through apply, which also says whether the one message is due. Ten width boxes stand for
 * eleven settings entries; Rating, entry 8, has none. The last test saves and reloads the config
 * file in a temporary program folder to check a full round trip.
 */
#include "shell/optionslogic.h"

#include "platform/programfolder.h"
#include "shell/config.h"
#include "shell/modMain.h"
#include "common/productinfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Widths = std::array<QString, options::kWidthBoxCount>;

// Every box holds rest and box 0 holds first, so each correction case varies box 0 alone.
Widths widths(const QString &first, const QString &rest = QStringLiteral("100"))
{
    Widths all;
    all.fill(rest);
    all[0] = first;
    return all;
}

// The widths are all different so that the box-to-entry mapping shows. The 77 at entry 8 is the
// one with no box.
AppSettings someSettings()
{
    AppSettings s;
    s.defaultExtractFolder = QStringLiteral("/home/user/Music/");
    s.defaultPlaylistAction = QStringLiteral("transfer");
    s.defaultSongAction = QStringLiteral("play");
    s.allowRemoteAccess = true;
    s.createITunesImportFiles = false;
    s.columnWidths = {150, 101, 102, 103, 50, 104, 60, 105, 77, 106, 107};
    return s;
}

}  // namespace

// Load: every control from its setting; the actions only on an exact match, case included.
TEST(OptionsLoad, ControlsFollowTheSettings)
{
    const options::Values v = options::load(someSettings());
    EXPECT_TRUE(v.allowP2P);
    EXPECT_FALSE(v.iTunesFiles);
    // Playlist items are view, transfer and play (0 to 2). Song items are transfer and play (0 and
    // 1).
    EXPECT_EQ(v.playlistAction, 1);
    EXPECT_EQ(v.songAction, 1);
    EXPECT_EQ(v.defaultFolder, QStringLiteral("/home/user/Music/"));
    // Rating (77) has no box; File type and Filename are entries 9 and 10.
    EXPECT_EQ(v.widths, (Widths{QStringLiteral("150"), QStringLiteral("101"), QStringLiteral("102"),
                                QStringLiteral("103"), QStringLiteral("50"), QStringLiteral("104"),
                                QStringLiteral("60"), QStringLiteral("105"), QStringLiteral("106"),
                                QStringLiteral("107")}));

    struct Case {
        const char *playlist, *song;
        int playlistItem, songItem;
    };
    // Trace: "View" and "Play" differ only in case and still give -1, as does "view " with its
    // trailing space. "view" is not a song item, so it gives -1 there.
    for (const Case &c : {Case{"view", "transfer", 0, 0}, Case{"play", "play", 2, 1}, Case{"View", "Play", -1, -1},
                          Case{"", "", -1, -1}, Case{"view ", "transfer", -1, 0}, Case{"open", "view", -1, -1}}) {
        AppSettings s;
        s.defaultPlaylistAction = QString::fromLatin1(c.playlist);
        s.defaultSongAction = QString::fromLatin1(c.song);
        const options::Values loaded = options::load(s);
        EXPECT_EQ(loaded.playlistAction, c.playlistItem) << c.playlist;
        EXPECT_EQ(loaded.songAction, c.songItem) << c.song;
    }
}

TEST(OptionsWidths, OnlyPlainWholeNumbersCount)
{
    struct Case {
        const char *text;
        std::optional<qint16> number;
    };
    // Only an optional leading minus followed by digits, within qint16 range, is accepted. "050"
    // reads as 50, while 32768 overflows. Spaces, a plus sign, hex, an exponent or a decimal point
    // all give nullopt.
    for (const Case &c : {Case{"30", 30}, Case{"050", 50}, Case{"32767", 32767}, Case{"-32768", -32768},
                          Case{"-5", -5}, Case{"", std::nullopt}, Case{"abc", std::nullopt}, Case{"32768", std::nullopt},
                          Case{"40000", std::nullopt}, Case{"1e3", std::nullopt}, Case{"0x10", std::nullopt},
                          Case{" 70", std::nullopt}, Case{"70 ", std::nullopt}, Case{"+70", std::nullopt},
                          Case{"-", std::nullopt}, Case{"7.5", std::nullopt}, Case{"99999999999999999999", std::nullopt}})
        EXPECT_EQ(options::widthNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

// Ok's width rule box by box, and whether the one message is due.
TEST(OptionsWidths, OkCorrectsEachBoxAndNotesARaise)
{
    struct Case {
        const char *box;
        const char *becomes;
        bool message;
    };
    // Rule traced: text that gives no number becomes 100 with no message. A number below 50,
    // negatives included, becomes 50 with a message. 50 and above is kept.
    for (const Case &c : {Case{"30", "50", true}, Case{"", "100", false}, Case{"abc", "100", false},
                          Case{"49", "50", true}, Case{"50", "50", false}, Case{"40000", "100", false},
                          Case{"-5", "50", true}, Case{"1e3", "100", false}, Case{"500", "500", false}}) {
        Widths w = widths(QString::fromLatin1(c.box));
        EXPECT_EQ(options::correctWidths(w), c.message) << c.box;
        EXPECT_EQ(w[0], QString::fromLatin1(c.becomes)) << c.box;
    }

    // The row of boxes together: one message for the lot.
    Widths together{QStringLiteral("30"), QString(), QStringLiteral("abc"), QStringLiteral("49"), QStringLiteral("50"),
                    QStringLiteral("40000"), QStringLiteral("60"), QStringLiteral("100"), QStringLiteral("100"),
                    QStringLiteral("100")};
    AppSettings s = someSettings();
    options::Values v = options::load(s);
    v.widths = together;
    // True because boxes were raised. apply also corrects v.widths in place, as the next check
    // shows.
    EXPECT_TRUE(options::apply(v, s));
    EXPECT_EQ(v.widths, (Widths{QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("50"),
                                QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("60"), QStringLiteral("100"),
                                QStringLiteral("100"), QStringLiteral("100")}));
    // Entry 8 keeps 77 from the settings because no box feeds it.
    EXPECT_EQ(s.columnWidths, (std::array<qint16, kSongColumnCount>{50, 100, 100, 50, 50, 100, 60, 100, 77, 100, 100}));
}

TEST(OptionsApply, ValuesGoIntoTheSettingsAndNoSelectionKeepsTheAction)
{
    AppSettings s = someSettings();
    // Does not match "view" exactly, so it loads as -1.
    s.defaultPlaylistAction = QStringLiteral("View");  // loads with no item selected
    options::Values v = options::load(s);
    EXPECT_EQ(v.playlistAction, -1);
    v.allowP2P = false;
    v.iTunesFiles = true;
    v.songAction = 0;
    v.defaultFolder = QStringLiteral("/tmp/no slash");  // taken unchanged, no "/" added
    // False: every width from someSettings is already 50 or more, so no message is due.
    EXPECT_FALSE(options::apply(v, s));
    EXPECT_FALSE(s.allowRemoteAccess);
    EXPECT_TRUE(s.createITunesImportFiles);
    // -1 leaves the stored action as it was.
    EXPECT_EQ(s.defaultPlaylistAction, QStringLiteral("View"));
    // Song item 0 is "transfer".
    EXPECT_EQ(s.defaultSongAction, QStringLiteral("transfer"));
    EXPECT_EQ(s.defaultExtractFolder, QStringLiteral("/tmp/no slash"));

    v.playlistAction = 2;
    options::apply(v, s);
    EXPECT_EQ(s.defaultPlaylistAction, QStringLiteral("play"));
}

TEST(OptionsBrowse, ChosenFolderEndsInASlashAndCancelChangesNothing)
{
    AppSettings s = someSettings();
    // An empty answer is a cancel: nullopt, and the setting is left alone.
    EXPECT_EQ(options::takeBrowsedFolder(QString(), s), std::nullopt);
    EXPECT_EQ(s.defaultExtractFolder, QStringLiteral("/home/user/Music/"));
    EXPECT_EQ(options::takeBrowsedFolder(QStringLiteral("/data/songs"), s), QStringLiteral("/data/songs/"));
    EXPECT_EQ(s.defaultExtractFolder, QStringLiteral("/data/songs/"));
    // A folder that already ends in "/" is not given a second one.
    EXPECT_EQ(options::takeBrowsedFolder(QStringLiteral("/"), s), QStringLiteral("/"));
}

TEST(OptionsHelp, TextSpeaksOfTheLinuxDesktop)
{
    const QStringList lines = options::p2pHelpText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("Tarvex can be used to share music from your iPod over a network."));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("To set this up:"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("1) Share the iPod's drive over the network with Samba")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("'Sharing Options')This will share your iPod drive to other people.  "
                                                 "If you are worried about security, share as Read-Only")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("2) Click the 'Allow P2P sharing' option")));
    EXPECT_EQ(lines[6], QStringLiteral("Now friends can type in smb://<Your computername>/<iPod sharename> in their "
                                       "file manager and run Tarvex from their computers."));
    EXPECT_EQ(lines[10], QStringLiteral("If you need further help setting this up please email me.  (")
                             + productinfo::kMaintainerEmail + QStringLiteral(")"));
    // None of the listed phrases may appear anywhere in the text.
    for (const char *windowsWord : {"My Computer", "Explorer", "\\\\", "Right click on the drive"})
        EXPECT_FALSE(options::p2pHelpText().contains(QLatin1String(windowsWord))) << windowsWord;
}

// Ok's values survive saveConfig and the next start's load.
TEST(OptionsApply, SavedFileReadsBack)
{
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    // Forced off so this run is not treated as one from a share. It is cleared at the end along
    // with the folder.
    setRunningFromShareOverride(false);
    // No ini exists yet in the fresh folder, so defaults load.
    loadConfig();  // defaults
    options::Values v = options::load(appSettings());
    v.allowP2P = true;
    v.iTunesFiles = false;
    v.playlistAction = 2;
    v.songAction = 0;
    v.defaultFolder = QStringLiteral("/srv/music/");
    // apply raises "30" to 50; "300" in the last box is Filename's width.
    v.widths = Widths{QStringLiteral("30"), QStringLiteral("200"), QStringLiteral("100"), QStringLiteral("100"),
                      QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("60"), QStringLiteral("100"),
                      QStringLiteral("90"), QStringLiteral("300")};
    EXPECT_TRUE(options::apply(v, appSettings()));
    saveConfig();
    // A copy, taken before the reset below wipes the live settings.
    const AppSettings written = appSettings();

    // Reset so that every value read below comes from the file alone.
    appSettings() = AppSettings{};
    loadConfig();
    const AppSettings &read = appSettings();
    EXPECT_TRUE(read.allowRemoteAccess);
    EXPECT_FALSE(read.createITunesImportFiles);
    EXPECT_EQ(read.defaultPlaylistAction, QStringLiteral("play"));
    EXPECT_EQ(read.defaultSongAction, QStringLiteral("transfer"));
    EXPECT_EQ(read.defaultExtractFolder, QStringLiteral("/srv/music/"));
    // Entries 0 to 9 come back; the Filename width (300) is 100 again after a start.
    auto expected = written.columnWidths;
    // Filename's width is not saved, so 300 returns as 100.
    expected[10] = 100;
    EXPECT_EQ(read.columnWidths, expected);
    // The typed 30 came back as 50. Box 8's 90 is entry 9.
    EXPECT_EQ(read.columnWidths[0], 50);
    EXPECT_EQ(read.columnWidths[9], 90);

    setRunningFromShareOverride(std::nullopt);
    platform::setProgramFolder(QString());
}
