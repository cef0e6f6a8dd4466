// The message box and desktop interfaces: the defaults without a window, the test doubles, and
// what may be opened at all.
#include "platform/desktop.h"
#include "platform/messagebox.h"
#include "platform/testing/recordingdesktop.h"
#include "platform/testing/scriptedmessagebox.h"
#include "tests/support/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

TEST(MessageBox, WithoutAWindowQuestionsAreAnsweredNo)
{
    // With no box installed, a Yes/No question is answered No.
    EXPECT_EQ(platform::showMessage(MessageIcon::Question, QStringLiteral("Delete?"), MessageButtons::YesNo),
              MessageAnswer::No);
    // With the buttons left out, the box shows Ok only, and Ok is the answer.
    EXPECT_EQ(platform::showMessage(MessageIcon::Error, QStringLiteral("Failed")), MessageAnswer::Ok);
}

TEST(MessageBox, ScriptedBoxRecordsAndAnswersWhileInstalled)
{
    {
        // Constructing the box installs it for its scope; its destruction restores the default.
        platform::ScriptedMessageBox box;
        // Queued answers are used in order, one per message; once the queue is empty, each message
        // gets the default answer.
        box.queueAnswer(MessageAnswer::Yes);
        EXPECT_EQ(platform::showMessage(MessageIcon::Question, QStringLiteral("Delete 3 songs?"), MessageButtons::YesNo),
                  MessageAnswer::Yes);
        // the queue is empty: the defaults
        EXPECT_EQ(platform::showMessage(MessageIcon::Question, QStringLiteral("Again?"), MessageButtons::YesNo),
                  MessageAnswer::No);
        EXPECT_EQ(platform::showMessage(MessageIcon::Information, QStringLiteral("Done")), MessageAnswer::Ok);

        // All three messages are recorded, including the two answered by default.
        ASSERT_EQ(box.shown().size(), 3);
        EXPECT_EQ(box.shown()[0].icon, MessageIcon::Question);
        EXPECT_EQ(box.shown()[0].text, QStringLiteral("Delete 3 songs?"));
        EXPECT_EQ(box.shown()[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(box.shown()[2].icon, MessageIcon::Information);
        // Buttons left out are recorded as Ok.
        EXPECT_EQ(box.shown()[2].buttons, MessageButtons::Ok);
        EXPECT_EQ(box.lastText(), QStringLiteral("Done"));
        // clear empties the record of shown messages.
        box.clear();
        EXPECT_TRUE(box.shown().isEmpty());
    }
    // Gone with its scope: the default is back, nothing dangles.
    EXPECT_EQ(platform::showMessage(MessageIcon::Question, QStringLiteral("?"), MessageButtons::YesNo), MessageAnswer::No);
}

TEST(Desktop, RecordingDesktopRecordsRequestsWhileInstalled)
{
    // The default desktop refuses every request, even the root folder.
    EXPECT_FALSE(platform::desktop().open(QStringLiteral("/")));  // the default refuses
    {
        // The recorder answers true until setResult changes that, and it is installed only for
        // this scope.
        platform::RecordingDesktop recorder;
        EXPECT_TRUE(platform::desktop().open(QStringLiteral("/media/ipod")));
        recorder.setResult(false);
        EXPECT_FALSE(platform::desktop().open(QStringLiteral("https://example.org/")));
        // Refused requests are recorded too, in the order they were made.
        EXPECT_EQ(recorder.opened(), (QStringList{QStringLiteral("/media/ipod"), QStringLiteral("https://example.org/")}));
    }
    EXPECT_FALSE(platform::desktop().open(QStringLiteral("/")));
}

TEST(Desktop, OnlyLocalFoldersAndWebAddressesAreOpenable)
{
    QTemporaryDir dir;
    testutil::writeFile(dir.filePath(QStringLiteral("song.mp3")), "x");
    const struct {
        QString target;
        bool openable;
    } cases[] = {
        {dir.path(), true},
        {QStringLiteral("/"), true},
        {QStringLiteral("http://www.example.org/faq.html"), true},
        {QStringLiteral("HTTPS://example.org"), true},
        {dir.filePath(QStringLiteral("song.mp3")), false},  // a file would be run or opened by its type
        {dir.filePath(QStringLiteral("missing")), false},
        {QStringLiteral("."), false},  // relative: depends on where we happen to be
        {QStringLiteral("file:///tmp"), false},
        {QStringLiteral("ftp://example.org/"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("http://"), false},
        {QStringLiteral("mailto:a@example.org"), false},
        {QString(), false},
    };
    // Only existing absolute folders and http or https addresses with a host are openable, and the
    // scheme's case does not matter. Files, missing or relative paths, other schemes, a scheme
    // without a host and the empty string are all refused.
    for (const auto &c : cases)
        EXPECT_EQ(platform::isOpenable(c.target), c.openable) << c.target.toStdString();
}

}  // namespace
