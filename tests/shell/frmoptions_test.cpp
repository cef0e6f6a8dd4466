/*
 * Drives the options dialog against a real ini file in a temporary program folder. Each test calls
 * start(), which writes the file, resets and loads the settings, and only then builds the window.
 * The tests then click controls and compare appSettings() and the bytes on disk. Scripted message
 * box and file dialog doubles record what would have been shown. TearDown destroys the window
 * before clearing the share override and the folder it depends on.
 */
#include "shell/widgets/frmOptions.h"

#include "platform/fileops.h"
#include "platform/programfolder.h"
#include "platform/testing/scriptedfiledialogs.h"
#include "platform/testing/scriptedmessagebox.h"
#include "shell/config.h"
#include "shell/modMain.h"
#include "shell/modOpenDir.h"
#include "tests/support/cliptexts.h"
#include "tests/support/testutil.h"
#include "ui/frmInfo.h"
#include "ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// In the index order that widthBox() takes. The Rating column has no box, so box 8 shows settings
// entry 9 and box 9 shows entry 10.
const char *const kWidthBoxNames[] = {"txtTitle",    "txtArtist",   "txtAlbum",    "txtGenre",    "txtLength",
                                      "txtFilesize", "txtTrackNbr", "txtComments", "txtFileType", "txtFilename"};

// The program runs from a fresh folder whose tarvex.ini holds `ini` (none when empty), loaded.
class OptionsWindow : public ::testing::Test {
protected:
    // The program folder is set before loadConfig so the ini written there is the one read. The
    // share override is set before the window is built, since it decides whether OK is enabled. An
    // empty ini writes no file, so defaults load.
    void start(const QByteArray &ini = {}, bool fromShare = false)
    {
        platform::setProgramFolder(m_dir.path());
        setRunningFromShareOverride(fromShare);
        if (!ini.isEmpty())
            testutil::writeFile(iniPath(), "[General]\n" + ini);
        // Reset first, so fields the ini leaves out do not keep values from an earlier test.
        appSettings() = AppSettings{};
        loadConfig();
        m_window = std::make_unique<frmOptions>();
    }
    void TearDown() override
    {
        // The window goes first, while the share override and folder it was built with are still
        // in place.
        m_window.reset();
        setRunningFromShareOverride(std::nullopt);
        platform::setProgramFolder(QString());
    }
    QString iniPath() const { return m_dir.path() + QStringLiteral("/tarvex.ini"); }
    template <typename T>
    T *control(const char *name) const
    {
        T *found = m_window->findChild<T *>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, so a missing control is reported by name and the function
        // still returns.
        EXPECT_TRUE(found) << name;
        return found;
    }
    QLineEdit *widthBox(int box) const { return control<QLineEdit>(kWidthBoxNames[box]); }

    QTemporaryDir m_dir;
    platform::ScriptedMessageBox m_messages;
    std::unique_ptr<frmOptions> m_window;
};

// "View" is capitalised, unlike the list item, so it loads with nothing selected. The ten widths
// fill entries 0 to 9; entry 10 keeps its default.
const QByteArray kSettings = "defaultExtractFolder=/home/user/Music/\ndefaultPlaylistAction=View\n"
                             "defaultSongAction=transfer\nallowRemoteAccess=True\ncreateITunesImportFiles=False\n"
                             "ColumnWidths=150,100,100,100,50,100,60,100,100,90,\n";

}  // namespace

TEST_F(OptionsWindow, LoadsTheSettingsAndCutsNoText)
{
    start(kSettings);
    frmOptions &w = *m_window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex - Options"));
    // The drawn size, or more where the desktop's font needs it; never resizable.
    EXPECT_GE(w.width(), tw(6030));
    EXPECT_GE(w.height(), tw(6765));
    // Equal minimum and maximum sizes fix the size, so the window cannot be resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());

    EXPECT_TRUE(control<QCheckBox>("chkAllowP2P")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("chkITunesFiles")->isChecked());
    EXPECT_EQ(control<QComboBox>("cboClickPlaylist")->currentIndex(), -1);  // "View" is not "view"
    EXPECT_EQ(control<QComboBox>("cboClickSong")->currentIndex(), 0);
    // The item text keeps its trailing space, which is compared exactly.
    EXPECT_EQ(control<QComboBox>("cboClickPlaylist")->itemText(2), QStringLiteral("Play playlist "));
    EXPECT_EQ(control<QLineEdit>("txtDefaultFolder")->text(), QStringLiteral("/home/user/Music/"));
    EXPECT_EQ(widthBox(0)->text(), QStringLiteral("150"));
    EXPECT_EQ(widthBox(8)->text(), QStringLiteral("90"));   // File type is entry 9
    EXPECT_EQ(widthBox(9)->text(), QStringLiteral("100"));  // Filename is 100 after every start
    EXPECT_TRUE(control<QPushButton>("cmdOK")->isEnabled());
    EXPECT_EQ(control<QPushButton>("cmdBrowse")->toolTip(), QStringLiteral("Browse"));

    testutil::saveShot(&w, QStringLiteral("options.png"));
    // An empty list means every label and button shows its whole text.
    EXPECT_EQ(testutil::clippedTexts(&w), QStringList());
}

TEST_F(OptionsWindow, OkCorrectsWidthsWithOneMessageAppliesAndSaves)
{
    start(kSettings);
    frmOptions &w = *m_window;
    w.show();
    // Trace: "30" and "49" rise to 50, and "" and "abc" become 100. "40000" is out of qint16 range
    // and also becomes 100. Rating (entry 8) keeps 100 from the ini, giving the eleven widths
    // checked below.
    const char *typed[] = {"30", "", "abc", "49", "50", "40000", "60", "100", "100", "100"};
    for (int box = 0; box < 10; ++box)
        widthBox(box)->setText(QString::fromLatin1(typed[box]));
    control<QCheckBox>("chkITunesFiles")->setChecked(true);
    control<QComboBox>("cboClickSong")->setCurrentIndex(1);

    QTest::mouseClick(control<QPushButton>("cmdOK"), Qt::LeftButton);
    // Two boxes were raised, yet only one message is shown.
    ASSERT_EQ(m_messages.shown().size(), 1);
    EXPECT_EQ(m_messages.shown()[0].icon, platform::MessageIcon::Information);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("You cannot make a column smaller than 50%. To disable a column use "
                                                    "the Column menu on the main form."));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(appSettings().columnWidths,
              (std::array<qint16, kSongColumnCount>{50, 100, 100, 50, 50, 100, 60, 100, 100, 100, 100}));
    EXPECT_TRUE(appSettings().createITunesImportFiles);
    EXPECT_EQ(appSettings().defaultSongAction, QStringLiteral("play"));
    EXPECT_EQ(appSettings().defaultPlaylistAction, QStringLiteral("View"));  // nothing selected: kept

    // Saved at once.
    const QString ini = QString::fromUtf8(testutil::readFile(iniPath()));
    // Only entries 0 to 9 are written, so the trailing comma ends at the File type width.
    EXPECT_TRUE(ini.contains(QStringLiteral("ColumnWidths=50,100,100,50,50,100,60,100,100,100,"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("createITunesImportFiles=True")));
    EXPECT_TRUE(ini.contains(QStringLiteral("defaultSongAction=play")));
}

TEST_F(OptionsWindow, OkTellsWhenTheSettingsCannotBeSaved)
{
    start(kSettings);
    frmOptions &w = *m_window;
    w.show();
    // Every write fails while the hook is set. It is cleared straight after the click so later
    // file work runs normally.
    platform::setFaultHook([](platform::FileOp op, const QString &) { return op == platform::FileOp::Write; });
    QTest::mouseClick(control<QPushButton>("cmdOK"), Qt::LeftButton);
    platform::setFaultHook({});

    ASSERT_EQ(m_messages.shown().size(), 1);
    EXPECT_EQ(m_messages.shown()[0].icon, platform::MessageIcon::None);
    EXPECT_TRUE(m_messages.lastText().startsWith(QStringLiteral("Tarvex was unable to save the config file. The error was '")))
        << m_messages.lastText().toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);  // the values are applied all the same
}

TEST_F(OptionsWindow, CancelAfterBrowseKeepsTheFolderAndWritesNothing)
{
    start(kSettings);
    frmOptions &w = *m_window;
    w.show();
    // A byte snapshot, to prove Cancel leaves the ini untouched.
    const QByteArray before = testutil::readFile(iniPath());
    platform::ScriptedFileDialogs dialogs;
    // Cleared so that state from earlier tests does not carry into this one.
    setLastBrowsedFolder(QString());
    QPushButton *browse = control<QPushButton>("cmdBrowse");
    QTest::mouseClick(browse, Qt::LeftButton);  // the chooser cancelled: nothing changes
    EXPECT_EQ(control<QLineEdit>("txtDefaultFolder")->text(), QStringLiteral("/home/user/Music/"));
    EXPECT_EQ(appSettings().defaultExtractFolder, QStringLiteral("/home/user/Music/"));
    dialogs.queueAnswer(QStringLiteral("/srv/songs"));
    QTest::mouseClick(browse, Qt::LeftButton);
    // The cancelled chooser counts as an open too, hence two, and the second is the answered one.
    ASSERT_EQ(dialogs.opened().size(), 2);
    EXPECT_TRUE(dialogs.opened()[1].folderChooser);
    EXPECT_EQ(dialogs.opened()[1].owner, &w);
    // A slash is added to the chosen folder.
    EXPECT_EQ(control<QLineEdit>("txtDefaultFolder")->text(), QStringLiteral("/srv/songs/"));
    EXPECT_EQ(appSettings().defaultExtractFolder, QStringLiteral("/srv/songs/"));  // at once
    widthBox(0)->setText(QStringLiteral("10"));
    QTest::mouseClick(control<QPushButton>("cmdCancel"), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // Cancel does not undo the browsed folder, which was applied at once. The typed width of 10 is
    // dropped, leaving 150.
    EXPECT_EQ(appSettings().defaultExtractFolder, QStringLiteral("/srv/songs/"));
    EXPECT_EQ(appSettings().columnWidths[0], 150);
    EXPECT_TRUE(m_messages.shown().isEmpty());
    // Browsing changes appSettings() but does not save, so the file is unchanged.
    EXPECT_EQ(testutil::readFile(iniPath()), before);
}

TEST_F(OptionsWindow, FromAShareOkIsDisabled)
{
    start(kSettings, true);
    frmOptions &w = *m_window;
    w.show();
    QPushButton *ok = control<QPushButton>("cmdOK");
    EXPECT_FALSE(ok->isEnabled());
    widthBox(0)->setText(QStringLiteral("10"));
    QTest::mouseClick(ok, Qt::LeftButton);
    // The guard is in the handler itself, not only in the disabled button.
    w.cmdOK_Click();  // not even when called directly
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(appSettings().columnWidths[0], 150);
    EXPECT_TRUE(m_messages.shown().isEmpty());
    QTest::mouseClick(control<QPushButton>("cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(OptionsWindow, WhatShowsTheHelpBesideTheWindow)
{
    start(kSettings);
    frmOptions &w = *m_window;
    w.move(100, 80);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPoint infoPlace;
    QString infoText;
    QStringList clipped;
    // The values are expected to be set once the click returns, so this runs while the click is
    // still being handled and the help window is open. Closing the window lets the click finish.
    QTimer::singleShot(0, qApp, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *info = qobject_cast<frmInfo *>(top); info && info->isVisible()) {
                infoPlace = info->pos();
                infoText = info->findChild<QPlainTextEdit *>(QStringLiteral("txt"))->toPlainText();
                testutil::saveShot(info, QStringLiteral("info.png"));
                clipped = testutil::clippedTexts(info);
                info->close();
            }
        }
    });
    QTest::mouseClick(control<QPushButton>("cmdP2PHelp"), Qt::LeftButton);
    // Placed to the right of the window: its top left is the window's right edge less tw(700), and
    // tw(800) down from the window's top.
    EXPECT_EQ(infoPlace, w.pos() + QPoint(w.width() - tw(700), tw(800)));
    // The help text breaks lines with \r\n, while the text box gives back \n, so the two are
    // compared after the replacement.
    EXPECT_EQ(infoText, options::p2pHelpText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(clipped, QStringList());
}
