// The window presents what the core reports: each kind of message in its box, a notice behind a
// success after the progress window has completed, and the settings' save failure at exit.
#include "database/clsITunesDB.h"
#include "platform/fileops.h"
#include "shell/config.h"
#include "tests/browser/browserfixture.h"
#include "ui/frmProgress.h"
#include "ui/presentresult.h"

#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace browsertest;
using browsertest::StartedWindow;
using platform::MessageAnswer;
using platform::MessageIcon;

namespace {

// Clears the fault hook when it goes out of scope, so injected file failures do not outlast the
// test, even when an assertion returns early.
struct FaultHookReset {
    ~FaultHookReset() { platform::setFaultHook({}); }
};

}  // namespace

TEST(PresentResult, EachKindInItsBoxAndNothingForAnEmptyMessage)
{
    platform::ScriptedMessageBox box;
    const struct {
        MessageKind kind;
        MessageIcon icon;
    } cases[] = {
        {MessageKind::Plain, MessageIcon::None},
        {MessageKind::Information, MessageIcon::Information},
        {MessageKind::Warning, MessageIcon::Warning},
        {MessageKind::Error, MessageIcon::Error},
    };
    for (const auto &c : cases) {
        // The box keeps every shown message, so it is emptied before each case and the count check
        // sees only that case's box.
        box.clear();
        presentUpdateResult(UpdateResult::failure(UpdateStep::Assemble, c.kind, QStringLiteral("What happened")));
        ASSERT_EQ(box.shown().size(), 1);
        EXPECT_EQ(box.shown()[0].icon, c.icon);
        EXPECT_EQ(box.shown()[0].text, QStringLiteral("What happened"));
        EXPECT_EQ(box.shown()[0].buttons, platform::MessageButtons::Ok);
    }
    box.clear();
    // A success, a silent failure and an empty message must all show nothing; the one check after
    // the three calls covers all of them.
    presentUpdateResult(UpdateResult::success());
    presentUpdateResult(UpdateResult::silentFailure(UpdateStep::NothingToDo));
    presentMessage({});
    EXPECT_TRUE(box.shown().isEmpty());
}

TEST(PresentResult, ASongFileThatCannotBeDeletedIsToldAfterTheDeletionCompletes)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    // Selects the first row of the playlist so the delete action has one song to act on.
    selectionModel(w)->select(model(w)->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString stuck = s.ipod.songFile(0);
    FaultHookReset reset;
    // Only removing that song's file fails; every other file operation goes through, so the
    // database update itself can still succeed.
    platform::setFaultHook(
        [&stuck](platform::FileOp op, const QString &path) { return op == platform::FileOp::Remove && path == stuck; });
    // Answers Yes to the delete confirmation, which is the first of the two messages counted
    // below.
    s.messages.queueAnswer(MessageAnswer::Yes);
    toolbarButton(w, QStringLiteral("delete"))->trigger();

    // The update stands: read again, the progress window complete, and then the notice.
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 5);
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_EQ(frmProgress::instance()->windowTitle(), QStringLiteral("Transfer complete!"));
    // The confirmation comes first and the error notice second, so the notice is at index 1.
    ASSERT_EQ(s.messages.shown().size(), 2);
    EXPECT_EQ(s.messages.shown()[1].icon, MessageIcon::Error);
    EXPECT_TRUE(s.messages.lastText().startsWith(
        QStringLiteral("The songs were removed from the iPod's database, but not everything could be tidied up:")))
        << s.messages.lastText().toStdString();
    EXPECT_TRUE(s.messages.lastText().contains(stuck)) << s.messages.lastText().toStdString();
    // The progress window is a shared instance, so it is closed here rather than left open.
    frmProgress::instance()->close();
}

TEST(PresentResult, SettingsThatCannotBeSavedAtExitShowThePlainBox)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    FaultHookReset reset;
    // Fails only writes to a file whose path ends in the settings file's name.
    platform::setFaultHook([](platform::FileOp op, const QString &path) {
        return op == platform::FileOp::Write && path.endsWith(QLatin1String("tarvex.ini"));
    });
    // Closing the main window saves the settings; the failed write must produce exactly one plain
    // box with only an Ok button.
    w.close();
    ASSERT_EQ(s.messages.shown().size(), 1);
    EXPECT_EQ(s.messages.shown()[0].icon, MessageIcon::None);
    EXPECT_EQ(s.messages.shown()[0].buttons, platform::MessageButtons::Ok);
    EXPECT_TRUE(s.messages.lastText().startsWith(QStringLiteral("Tarvex was unable to save the config file. The error was '")))
        << s.messages.lastText().toStdString();
}
