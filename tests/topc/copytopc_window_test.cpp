// The Copy to PC window offscreen, on a small iPod: opened as the main window's Transfer command
// opens it, the folder and template boxes, the template chooser, the run to the end with its
// progress window and report, the file-exists dialog, and the M3U export command.
#include "platform/testing/scriptedfiledialogs.h"
#include "platform/testing/scriptedmessagebox.h"
#include "shell/config.h"
#include "shell/modOpenDir.h"
#include "tests/support/activewindow.h"
#include "tests/support/cliptexts.h"
#include "tests/support/progresswindow.h"
#include "tests/topc/scriptedfileexists.h"
#include "tests/topc/topcipod.h"
#include "topc/widgets/frmCopyToPC.h"
#include "topc/widgets/frmSmartCopy.h"
#include "topc/widgets/frmTemplates.h"
#include "topc/widgets/transfercommand.h"
#include "ui/frmProgress.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using topctest::ScriptedFileExists;
using topctest::TopcIPod;

namespace {

// appSettings and the last browsed folder are shared by every test, so each test first resets the
// extract format and folder, turns on iTunes import files and starts in the playlist view.
class CopyToPCWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppSettings &settings = appSettings();
        settings.defaultExtractFormat = QStringLiteral("%a - %t");
        settings.defaultExtractFolder = m_pc.path();
        settings.createITunesImportFiles = true;
        setLastBrowsedFolder(QString());
        view.playlistView = true;
    }
    // Deletes any copy window still open and closes the progress window, so the next test starts
    // with neither.
    void TearDown() override
    {
        if (QWidget *window = topc::openCopyToPCWindow())
            delete window;
        testutil::closeProgressWindow();
    }

    // Runs the Transfer command with the fixture's current view and returns the copy window it
    // opened; calling it again while that window is open sends the new selection to the same
    // window, as later tests rely on.
    frmCopyToPC *open()
    {
        EXPECT_TRUE(topc::runTransferCommand(nullptr, ipod.db(), [this] { return view; }));
        return qobject_cast<frmCopyToPC *>(topc::openCopyToPCWindow());
    }
    // The temporary PC folder with a trailing slash, the form in which the folder box shows it.
    QString pc() const { return m_pc.path() + QLatin1Char('/'); }
    QStringList pcFiles() const { return testutil::filesBelow(m_pc.path()); }

    // The test iPod whose database, playlists and song files every test uses.
    TopcIPod ipod;
    QTemporaryDir m_pc;
    ViewSelection view;
    // Scripted message boxes and file dialogs record what was shown and give queued answers
    // instead of waiting for a user.
    platform::ScriptedMessageBox messages;
    platform::ScriptedFileDialogs dialogs;
};

TEST_F(CopyToPCWindowTest, OnePlaylistFillsTheFolderAndTheExampleFollowsTheTemplate)
{
    view.playlists = {ipod.playlistSlot(QStringLiteral("Road Trip"))};
    frmCopyToPC *window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvex - Copy to PC"));
    // One playlist selected: its title is added as a subfolder of the stored extract folder.
    EXPECT_EQ(window->txtFolder()->text(), pc() + QStringLiteral("Road Trip/"));
    // The example shows the template filled in with the tag names themselves, here "%a - %t" as
    // "Artist - Title".
    EXPECT_EQ(window->lblExample()->text(), QStringLiteral("Example: ") + pc() + QStringLiteral("Road Trip/Artist - Title.mp3"));

    testutil::saveShot(window, QStringLiteral("copytopc.png"));
    window->txtFormat()->clear();
    // The example follows each keystroke: %n shows as TrackNbr and %g as Genre.
    QTest::keyClicks(window->txtFormat(), QStringLiteral("%n %g"));
    EXPECT_EQ(window->lblExample()->text(), QStringLiteral("Example: ") + pc() + QStringLiteral("Road Trip/TrackNbr Genre.mp3"));

    // A playlist title that would climb out of the folder becomes one folder name.
    view.playlists = {ipod.playlistSlot(QStringLiteral("../x"))};
    open();
    // "../x" becomes ". x": the slash turns into a space, as "Rock/Pop" becomes "Rock Pop" below,
    // so the name can no longer climb out of the folder.
    EXPECT_EQ(window->txtFolder()->text(), pc() + QStringLiteral(". x/"));
    // The all-songs list with another playlist is refused.
    view.playlists = {0, ipod.playlistSlot(QStringLiteral("Road Trip"))};
    EXPECT_FALSE(topc::runTransferCommand(nullptr, ipod.db(), [this] { return view; }));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Please select either <All Songs> OR 1 or more playlists."));
}

TEST_F(CopyToPCWindowTest, TemplateChooser)
{
    frmCopyToPC *window = open();
    frmTemplates *chooser = window->templates();
    // The chooser runs its own event loop once the Template button opens it, so the zero-delay
    // timer drives it from inside that loop.
    QTimer::singleShot(0, chooser, [chooser] {
        EXPECT_EQ(chooser->lstTemplates()->count(), 6);
        EXPECT_EQ(chooser->lstTemplates()->item(0)->text(), QStringLiteral("TrackNbr - Title.mp3"));
        EXPECT_EQ(chooser->lstTemplates()->item(5)->text(), QStringLiteral("Genre/Artist/Album/TrackNbr - Title.mp3"));
        EXPECT_FALSE(chooser->cmdOk()->isEnabled());
        testutil::saveShot(chooser, QStringLiteral("templates.png"));
        QListWidget *list = chooser->lstTemplates();
        // A real click on the fifth template enables OK; that template is "%a/%l/%n - %t", as the
        // format box shows after OK.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
        EXPECT_TRUE(chooser->cmdOk()->isEnabled());
        chooser->cmdOk()->click();
    });
    window->cmdTemplate()->click();
    EXPECT_EQ(window->txtFormat()->text(), QStringLiteral("%a/%l/%n - %t"));

    // Cancel leaves the box alone; the earlier selection is kept in the hidden chooser.
    QTimer::singleShot(0, chooser, [chooser] {
        EXPECT_EQ(chooser->lstTemplates()->currentRow(), 4);
        chooser->cmdCancel()->click();
    });
    window->cmdTemplate()->click();
    EXPECT_EQ(window->txtFormat()->text(), QStringLiteral("%a/%l/%n - %t"));
}

TEST_F(CopyToPCWindowTest, TwoPlaylistsTransferredToTheEnd)
{
    // With two playlists the folder box shows the "(Playlist name)" placeholder, and each playlist
    // is copied into a folder of its own name.
    view.playlists = {ipod.playlistSlot(QStringLiteral("Road Trip")), ipod.playlistSlot(QStringLiteral("Rock/Pop"))};
    QPointer<frmCopyToPC> window = open();
    EXPECT_EQ(window->txtFolder()->text(), pc() + QStringLiteral("(Playlist name)/"));
    ScriptedFileExists answers;
    window->setFileExistsDialog(&answers);
    // Extract runs the whole transfer before click() returns, so the files and progress lines are
    // checked right after.
    window->cmdExtract()->click();

    // The song in both playlists is copied into both folders, and iTunes Import.xml is written
    // because the fixture turned import files on.
    EXPECT_EQ(pcFiles(), (QStringList{QStringLiteral("Road Trip/Band - Tune.M4A"), QStringLiteral("Road Trip/Beat - Hello.mp3"),
                                      QStringLiteral("Rock Pop/Beat - Hello.mp3"), QStringLiteral("iTunes Import.xml")}));
    EXPECT_EQ(testutil::readFile(pc() + QStringLiteral("Road Trip/Band - Tune.M4A")), ipod.songBytes(3));
    // The stored format stays as it was, since the format box was not changed.
    EXPECT_EQ(appSettings().defaultExtractFormat, QStringLiteral("%a - %t"));
    EXPECT_TRUE(messages.shown().isEmpty());

    const QStringList lines = testutil::progressLines();
    EXPECT_EQ(lines.first(), QStringLiteral("Transferring playlist [Road Trip]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Transferring playlist [Rock/Pop]")));
    // Progress lines keep the trailing spaces the window writes after them.
    EXPECT_TRUE(lines.contains(QStringLiteral("Beat - Hello.mp3    ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Created ") + pc() + QStringLiteral("iTunes Import.xml.      ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Selected Songs: 3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Data Transferred: 0 MB")));  // three files of some 6 KB together
    EXPECT_EQ(frmProgress::instance()->windowTitle(), QStringLiteral("Transfer complete!"));
    // The progress window is above the copy window that started it, at the front.
    ASSERT_NE(frmProgress::instance()->windowHandle(), nullptr);
    EXPECT_EQ(frmProgress::instance()->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_TRUE(testutil::becomesActive(frmProgress::instance()));

    // The copy window waits, disabled, and goes with the progress window.
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->cmdExtract()->isEnabled());
    // Closing the progress window schedules the copy window for deletion; delivering the
    // deferred-delete events makes that happen now, so the guarded pointer turns null.
    frmProgress::instance()->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// A file-exists question takes the focus, and the window manager hands it to the question's parent,
// the copy window, once it is answered: the progress window above it has it back for the report.
TEST_F(CopyToPCWindowTest, TheProgressWindowHasTheFocusAgainAfterAFileExistsQuestion)
{
    view.playlists = {ipod.playlistSlot(QStringLiteral("Road Trip")), ipod.playlistSlot(QStringLiteral("Rock/Pop"))};
    QPointer<frmCopyToPC> window = open();
    // Before answering, the copy window is activated, as the window manager does once a question
    // closes, to check that the progress window still gets the focus back.
    struct AnsweredFromTheCopyWindow : ScriptedFileExists {
        QWidget *copyWindow = nullptr;
        FileExistsAnswer ask(const QString &fileName) override
        {
            copyWindow->activateWindow();
            EXPECT_TRUE(testutil::becomesActive(copyWindow));
            return ScriptedFileExists::ask(fileName);
        }
    } answers;
    answers.copyWindow = window;
    // Skip leaves the file that is already there, so only the one clash is asked about.
    answers.queue(FileExistsAction::Skip);
    ASSERT_TRUE(QDir().mkpath(pc() + QStringLiteral("Road Trip")));
    testutil::writeFile(pc() + QStringLiteral("Road Trip/Beat - Hello.mp3"), "already here");
    window->setFileExistsDialog(&answers);
    window->cmdExtract()->click();

    EXPECT_EQ(answers.asked(), QStringList{QStringLiteral("Beat - Hello.mp3")});
    EXPECT_TRUE(testutil::becomesActive(frmProgress::instance()));
}

TEST_F(CopyToPCWindowTest, ChecksRefuseBeforeAnythingIsCopied)
{
    // The songs view with the first song selected, so the playlist-name tag is refused by the last
    // case.
    view.playlistView = false;
    view.songs = {0};
    frmCopyToPC *window = open();
    struct Case {
        QString folder, format, message;
    };
    // Each case breaks one check: no folder, a colon in the format, a relative folder, the root, a
    // backslash step up, an unknown tag, and the playlist-name tag outside playlist selection.
    const Case cases[] = {
        {QString(), QStringLiteral("%t"), QStringLiteral("You must specify a folder to transfer to!")},
        {pc(), QStringLiteral("%a:%t"), QStringLiteral("The song file name format contains invalid filename characters!")},
        {QStringLiteral("Music/"), QStringLiteral("%t"),
         QStringLiteral("You cant transfer files to a drive which doesn't exist on your computer!")},
        // What an emptied box becomes when the focus leaves it: the file system's root is refused.
        {QStringLiteral("/"), QStringLiteral("%t"),
         QStringLiteral("You cant transfer files to a drive which doesn't exist on your computer!")},
        {pc(), QStringLiteral("..\\%t"), QStringLiteral("The song file name format contains invalid filename characters!")},
        {pc(), QStringLiteral("%T"),
         QStringLiteral("You have used an invalid tag in the filename format.  Please use the key provided above.")},
        {pc() + QStringLiteral("(Playlist name)/"), QStringLiteral("%t"),
         QStringLiteral("The (Playlist name) tag may only be used when extracting full playlists from the playlist screen.")},
    };
    for (const Case &c : cases) {
        window->txtFolder()->setText(c.folder);
        window->txtFormat()->setText(c.format);
        // Messages are cleared per case, so each refusal must show exactly one warning and leave
        // Extract enabled.
        messages.clear();
        window->cmdExtract()->click();
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown().at(0).icon, platform::MessageIcon::Warning);
        EXPECT_EQ(messages.lastText(), c.message);
        EXPECT_TRUE(window->cmdExtract()->isEnabled());
    }
    EXPECT_TRUE(pcFiles().isEmpty());
    // Each case stores its format before the checks run, so the last case's "%t" is what remains.
    EXPECT_EQ(appSettings().defaultExtractFormat, QStringLiteral("%t"));  // stored before the checks
}

TEST_F(CopyToPCWindowTest, NothingSelectedWarnsAndCloses)
{
    // The songs view with no songs selected gives an empty transfer.
    view.playlistView = false;
    QPointer<frmCopyToPC> window = open();
    window->cmdExtract()->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("The playlist(s) you selected contained 0 songs.  Nothing was transferred to your computer!"));
    // The window deletes itself after the warning; delivering the deferred deletion lets the
    // guarded pointer show it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(pcFiles().isEmpty());
}

TEST_F(CopyToPCWindowTest, BrowseFillsTheFolderAndIsRemembered)
{
    view.playlists = {ipod.playlistSlot(QStringLiteral("Road Trip"))};
    // No stored extract folder, so the box cannot be filled when the window opens.
    appSettings().defaultExtractFolder.clear();
    frmCopyToPC *window = open();
    EXPECT_EQ(window->txtFolder()->text(), QString());  // no folder yet: the box stays empty

    const QString chosen = m_pc.filePath(QStringLiteral("chosen"));
    dialogs.queueAnswer(chosen);
    window->cmdBrowse()->click();
    // The chosen folder takes the playlist subfolder and a trailing slash, while the stored folder
    // keeps only the slash and the last browsed folder has neither.
    EXPECT_EQ(window->txtFolder()->text(), chosen + QStringLiteral("/Road Trip/"));
    EXPECT_EQ(appSettings().defaultExtractFolder, chosen + QLatin1Char('/'));
    EXPECT_EQ(lastBrowsedFolder(), chosen);

    // No answer is queued for this browse, so the scripted dialog counts as cancelled.
    window->cmdBrowse()->click();  // cancelled: nothing changes, and the next chooser starts afresh
    window->cmdBrowse()->click();
    ASSERT_EQ(dialogs.opened().size(), 3);
    // The chooser after a good choice starts in that folder; the one after a cancel starts with no
    // folder.
    EXPECT_EQ(dialogs.opened().at(1).start, chosen);
    EXPECT_EQ(dialogs.opened().at(2).start, QString());
    EXPECT_EQ(dialogs.opened().at(0).owner, window);
    EXPECT_EQ(window->txtFolder()->text(), chosen + QStringLiteral("/Road Trip/"));
}

// Coming back to the window (from a message box, another window of the program) keeps the
// folder the user typed; only a stored folder changed meanwhile (by the Options window), or another
// playlist sent by the Transfer command, replaces it.
TEST_F(CopyToPCWindowTest, ActivationKeepsATypedFolderAndTakesAChangedStoredOne)
{
    view.playlists = {ipod.playlistSlot(QStringLiteral("Road Trip"))};
    frmCopyToPC *window = open();
    ASSERT_EQ(window->txtFolder()->text(), pc() + QStringLiteral("Road Trip/"));
    ASSERT_TRUE(testutil::becomesActive(window));

    const QString typed = m_pc.filePath(QStringLiteral("typed")) + QLatin1Char('/');
    window->txtFolder()->setText(typed);
    // Another window takes the front, then the user comes back: a real activation.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testutil::becomesActive(&other));
    window->activateWindow();
    ASSERT_TRUE(testutil::becomesActive(window));
    EXPECT_EQ(window->txtFolder()->text(), typed);
    // A refused check's message box in between changes nothing either.
    window->txtFormat()->setText(QStringLiteral("%T"));
    window->cmdExtract()->click();
    // activate() is called directly, as the window's own activation does after the message box
    // closes.
    window->activate();
    EXPECT_EQ(window->txtFolder()->text(), typed);

    // The Options window chose another folder: the box takes it at the next activation.
    const QString other1 = m_pc.filePath(QStringLiteral("other"));
    // Changing the stored folder stands in for the Options window; the next activation puts it
    // into the box, with the playlist subfolder added.
    appSettings().defaultExtractFolder = other1;
    window->activate();
    EXPECT_EQ(window->txtFolder()->text(), other1 + QStringLiteral("/Road Trip/"));

    // Another playlist sent by the Transfer command replaces a typed folder too.
    window->txtFolder()->setText(typed);
    view.playlists = {ipod.playlistSlot(QStringLiteral("Empty"))};
    open();
    EXPECT_EQ(window->txtFolder()->text(), other1 + QStringLiteral("/Empty/"));

    // The same playlist sent again leaves the typed folder, and Transfer copies into it.
    view.playlists = {ipod.playlistSlot(QStringLiteral("Road Trip"))};
    // Road Trip is sent once more before typing, so the second send below is of the same playlist.
    open();
    window->txtFolder()->setText(typed);
    open();
    EXPECT_EQ(window->txtFolder()->text(), typed);
    window->txtFormat()->setText(QStringLiteral("%t"));
    window->cmdExtract()->click();
    // The "%t" format names files by title alone, and the iTunes import file lands in the typed
    // folder too.
    EXPECT_EQ(pcFiles(), (QStringList{QStringLiteral("typed/Hello.mp3"), QStringLiteral("typed/Tune.M4A"),
                                      QStringLiteral("typed/iTunes Import.xml")}));
}

TEST_F(CopyToPCWindowTest, FileExistsDialogKeepsTheRenameInTheFolder)
{
    // ask() shows the dialog modally, so the zero-delay timer drives it from inside its event
    // loop.
    frmSmartCopy dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tarvex - Error copying file"));
    QTimer::singleShot(0, &dialog, [&dialog] {
        EXPECT_EQ(dialog.txtRename()->text(), QStringLiteral("Beat - Hello.mp3"));
        testutil::saveShot(&dialog, QStringLiteral("smartcopy.png"));
        // A rename that steps out of the folder is refused and the dialog stays open.
        dialog.txtRename()->setText(QStringLiteral("../outside.mp3"));
        dialog.button(QStringLiteral("cmdRename"))->click();
        EXPECT_TRUE(dialog.isVisible());  // refused: still open
        dialog.reject();                  // Esc does nothing either
        EXPECT_TRUE(dialog.isVisible());
        dialog.txtRename()->setText(QStringLiteral("Hello (2).mp3"));
        dialog.button(QStringLiteral("cmdRename"))->click();
    });
    // The rename is returned as the action with the new name as its data.
    const FileExistsAnswer renamed = dialog.ask(QStringLiteral("Beat - Hello.mp3"));
    EXPECT_EQ(renamed.action, FileExistsAction::Rename);
    EXPECT_EQ(renamed.actionData, QStringLiteral("Hello (2).mp3"));

    // Each remaining button closes the dialog with its own action.
    const std::pair<const char *, FileExistsAction> buttons[] = {{"cmdOverwrite", FileExistsAction::Overwrite},
                                                                 {"cmdOverwriteAll", FileExistsAction::OverwriteAll},
                                                                 {"cmdSkip", FileExistsAction::Skip},
                                                                 {"cmdSkipAll", FileExistsAction::SkipAll}};
    for (const auto &[name, action] : buttons) {
        QTimer::singleShot(0, &dialog, [&dialog, name] { dialog.button(QString::fromLatin1(name))->click(); });
        EXPECT_EQ(dialog.ask(QStringLiteral("x.mp3")).action, action) << name;
    }
}

TEST_F(CopyToPCWindowTest, M3UExportCommand)
{
    // Cancelled: no file, no message.
    EXPECT_FALSE(topc::runM3UExportCommand(nullptr, ipod.db(), {0, 3}));
    EXPECT_TRUE(messages.shown().isEmpty());
    ASSERT_EQ(dialogs.opened().size(), 1);
    // The save dialog starts with the name iPod.m3u and the M3U filter.
    EXPECT_EQ(dialogs.opened().at(0).start, QStringLiteral("iPod.m3u"));
    EXPECT_EQ(dialogs.opened().at(0).filter, QStringLiteral("M3U Playlist (*.m3u)"));
    EXPECT_TRUE(pcFiles().isEmpty());

    dialogs.queueAnswer(pc() + QStringLiteral("mine.m3u"));
    EXPECT_TRUE(topc::runM3UExportCommand(nullptr, ipod.db(), {0, 3}));
    // The file lists the iPod file of each chosen song on its own line, each ended by CR LF,
    // written as UTF-8.
    EXPECT_EQ(testutil::readFile(pc() + QStringLiteral("mine.m3u")),
              (ipod.songFile(0) + QStringLiteral("\r\n") + ipod.songFile(3) + QStringLiteral("\r\n")).toUtf8());
    // The success message separates its two sentences with a lone carriage return.
    EXPECT_EQ(messages.lastText(), QStringLiteral("Winamp-style playlist was exported successfully.\rYou can now use this "
                                                  "playlist to play music straight from your iPod when it is docked."));
    EXPECT_EQ(messages.shown().at(0).icon, platform::MessageIcon::Information);
}

}  // namespace
