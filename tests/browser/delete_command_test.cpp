/*
 * Drives the main window's Delete command against the small iPod and checks its results on disk,
 * in the database object, in the song view, in the message boxes and in the progress window. One
 * test runs a confirmed delete from start to end and checks the result again with libgpod. The
 * others show that nothing changes when the answer is No, when nothing is selected, when the iPod
 * is taken for a Shuffle, or when the database file changed after it was read. A failed re-read
 * after the new database is swapped in makes the controller emit programMustEnd with 1. A Delete
 * started while the progress window is letting events run is refused both by the disabled control
 * and by the database object itself.
 */
#include "database/clsITunesDB.h"
#include "platform/fileops.h"
#include "shell/modMain.h"
#include "tests/browser/browserfixture.h"
#include "tests/support/activewindow.h"
#include "tests/support/progresswindow.h"
#include "ui/frmProgress.h"

#include <QAction>
#include <QFile>
#include <QProgressBar>
#include <QWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace browsertest;
using browsertest::StartedWindow;
using platform::MessageAnswer;
using platform::MessageIcon;

namespace {

// Scans column 0 of the shared model and returns the first row whose title matches, or -1.
int rowOf(frmMain &w, const QString &title)
{
    for (int row = 0; row < model(w)->rowCount(); ++row)
        if (model(w)->cellText(row, 0) == title)
            return row;
    return -1;
}

}  // namespace

TEST(DeleteCommand, RemovesTheSongsEndToEnd)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    // Rows are found by title, so the result does not depend on how the view orders the songs.
    selectRows(w, {rowOf(w, QStringLiteral("Hello")), rowOf(w, QStringLiteral("Sizes"))});
    // The queued Yes answers the confirmation question.
    s.messages.queueAnswer(MessageAnswer::Yes);
    // Clicks the toolbar's button widget with the mouse instead of triggering the action, the same
    // way a user would.
    QTest::mouseClick(toolbar(w)->widgetForAction(toolbarButton(w, QStringLiteral("delete"))), Qt::LeftButton);

    ASSERT_GE(s.messages.shown().size(), 1);
    EXPECT_EQ(s.messages.shown().first().icon, MessageIcon::Question);
    EXPECT_EQ(s.messages.shown().first().buttons, platform::MessageButtons::YesNo);
    // The 2 is the number of selected rows.
    EXPECT_EQ(s.messages.shown().first().text, QStringLiteral("Are you sure you want to delete the 2 selected songs?"));
    EXPECT_EQ(s.messages.shown().size(), 1);

    // The database was read again and the song view rebuilt from it.
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 4);
    // Two of the six songs are gone, which leaves the count checked above at 4.
    EXPECT_FALSE(w.isPlaylistView());
    // The view stays on the playlist that was open.
    EXPECT_EQ(w.currentPlaylistIndex(), 0);
    QStringList titles;
    for (int row = 0; row < model(w)->rowCount(); ++row)
        titles << model(w)->cellText(row, 0);
    // The songs left keep their earlier order.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Love Song"), QStringLiteral("lovely day"),
                                   QStringLiteral("Glove Box"), QStringLiteral("Four")}));
    EXPECT_EQ(statusPanel(w, 1), QStringLiteral("4 songs"));
    // Songs 1 and 4 are "Hello" and "Sizes"; their files are gone, and other songs' files stay.
    EXPECT_FALSE(QFile::exists(s.ipod.songFile(1)));
    EXPECT_FALSE(QFile::exists(s.ipod.songFile(4)));
    EXPECT_TRUE(QFile::exists(s.ipod.songFile(0)));
    // libgpod agrees.
    QString error;
    // The database is read a second time, by libgpod on its own, away from the program's parser.
    const auto peer = gpodpeer::readDatabase(s.ipod.root(), &error);
    ASSERT_TRUE(peer) << error.toStdString();
    EXPECT_EQ(peer->songs.size(), 4);

    // The progress window: the section, one line per song, the closing lines, then complete.
    frmProgress *progress = frmProgress::instance();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Transfer complete!"));
    // Above the main window that started it, at the front.
    ASSERT_NE(progress->windowHandle(), nullptr);
    // The progress window's transient parent is the main window's native window.
    EXPECT_EQ(progress->windowHandle()->transientParent(), w.windowHandle());
    EXPECT_TRUE(testutil::becomesActive(progress));
    // The heading, one "artist - title" line for each song deleted, an empty line, and the closing
    // lines. Every line but the heading ends in four spaces.
    EXPECT_EQ(testutil::progressLines(), (QStringList{QStringLiteral("Deleting selected songs from iPod..."),
                                            QStringLiteral("Beat Happening - Hello    "),
                                            QStringLiteral("abba - Sizes    "), QStringLiteral("    "),
                                            QStringLiteral("Writing changes to iPod database...    "),
                                            QStringLiteral("Creating iTunesDB backup...    "),
                                            QStringLiteral("Process complete!    ")}));
    auto *bar = progress->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    // A value equal to the maximum is a full bar.
    EXPECT_EQ(bar->maximum(), 6);
    EXPECT_EQ(bar->value(), 6);
    // The progress window is closed so it does not stay open into the next test.
    progress->close();
}

TEST(DeleteCommand, AnsweredNoOrNothingSelectedChangesNothing)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    // The database bytes as they are before the delete, kept for the byte-for-byte check at the
    // end.
    const QByteArray before = testutil::readFile(s.ipod.root() + QStringLiteral("/iPod_Control/iTunes/iTunesDB"));
    w.displayPlaylistSongs(0);
    // With nothing selected, Delete asks nothing and does nothing.
    selectRows(w, {});
    toolbarButton(w, QStringLiteral("delete"))->trigger();
    EXPECT_TRUE(s.messages.shown().isEmpty());  // no question about 0 songs

    selectRows(w, {0, 1, 2});
    // Three rows with the answer No: the question is asked, and nothing else happens.
    s.messages.queueAnswer(MessageAnswer::No);
    toolbarButton(w, QStringLiteral("delete"))->trigger();
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Are you sure you want to delete the 3 selected songs?"));
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 6);
    // The database file has exactly the same bytes as before.
    EXPECT_EQ(testutil::readFile(s.ipod.root() + QStringLiteral("/iPod_Control/iTunes/iTunesDB")), before);
    EXPECT_TRUE(QFile::exists(s.ipod.songFile(0)));
}

TEST(DeleteCommand, GuardAndAChangedDatabase)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    selectRows(w, {0});

    // Taken for an iPod Shuffle: refused before anything is asked.
    w.iTunesDB()->isIPodShuffle = true;
    toolbarButton(w, QStringLiteral("delete"))->trigger();
    // The refusal is the only message; no question comes before it.
    ASSERT_EQ(s.messages.shown().size(), 1);
    EXPECT_EQ(s.messages.shown().first().icon, MessageIcon::Information);
    EXPECT_EQ(s.messages.lastText(),
              QStringLiteral("Sorry, iPod Shuffles are not currently supported for adding/removing music!"));
    w.iTunesDB()->isIPodShuffle = false;

    // The database changed on disk since it was read: its message, and the progress window goes.
    const QString db = s.ipod.root() + QStringLiteral("/iPod_Control/iTunes/iTunesDB");
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // One appended byte changes the file after the window read it.
    file.write("x", 1);
    file.close();
    // The Shuffle message is cleared, so the count below holds only the question and the
    // changed-database message.
    s.messages.clear();
    s.messages.queueAnswer(MessageAnswer::Yes);
    toolbarButton(w, QStringLiteral("delete"))->trigger();
    ASSERT_EQ(s.messages.shown().size(), 2);
    EXPECT_TRUE(s.messages.lastText().startsWith(QStringLiteral("The iPod's database seems to have been modified")));
    // Pending events run before the progress window is checked.
    QCoreApplication::processEvents();
    // Nothing was deleted: six songs and song 0's file remain.
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 6);
    EXPECT_TRUE(QFile::exists(s.ipod.songFile(0)));
    EXPECT_FALSE(frmProgress::instance()->isVisible());
}

TEST(DeleteCommand, AFailedRereadEndsTheProgram)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    selectRows(w, {0});
    int endedWith = -1;
    // Keeps the code the controller asks the program to end with.
    QObject::connect(s.controller.get(), &MainController::programMustEnd, &w, [&endedWith](int code) { endedWith = code; });
    // The new database is swapped in, then cannot be opened for the re-read.
    bool swapped = false;
    // Once a rename of a path ending in iTunesDB has been seen, every later open of such a path is
    // made to fail. The match ignores case. Opens before the swap go through.
    platform::setFaultHook([&swapped](platform::FileOp op, const QString &path) {
        if (op == platform::FileOp::Rename && path.endsWith(QLatin1String("iTunesDB"), Qt::CaseInsensitive))
            swapped = true;
        return swapped && op == platform::FileOp::Open && path.endsWith(QLatin1String("iTunesDB"), Qt::CaseInsensitive);
    });
    s.messages.queueAnswer(MessageAnswer::Yes);
    toolbarButton(w, QStringLiteral("delete"))->trigger();
    // The hook is removed right away, so the checks below and later tests open files normally.
    platform::setFaultHook({});
    EXPECT_TRUE(swapped);
    EXPECT_EQ(endedWith, 1);
    // The confirmation question, then the error about loading.
    ASSERT_EQ(s.messages.shown().size(), 2);
    EXPECT_EQ(s.messages.shown().last().icon, MessageIcon::Error);
    EXPECT_TRUE(s.messages.lastText().startsWith(QStringLiteral("Warning: Tarvex encountered an error while loading!")));
}

TEST(DeleteCommand, ADeleteStartedFromAProgressEventIsRefused)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    selectRows(w, {rowOf(w, QStringLiteral("Hello"))});
    s.messages.queueAnswer(MessageAnswer::Yes);

    // The progress window lets pending events run between its lines: a user's second Delete comes
    // in there. The command is disabled, and the database object refuses the update itself.
    bool ran = false;
    // Starts true, so the check that Delete was disabled passes only if the timer really recorded
    // it.
    bool deleteEnabled = true;
    UpdateResult nested;
    // The lambda uses locals by reference; the trigger below returns only after the first delete
    // has finished, and `ran` shows that the lambda ran before then.
    QTimer::singleShot(0, &w, [&] {
        ran = true;
        deleteEnabled = toolbarButton(w, QStringLiteral("delete"))->isEnabled();
        selectRows(w, {rowOf(w, QStringLiteral("Sizes"))});
        s.messages.queueAnswer(MessageAnswer::Yes);
        toolbarButton(w, QStringLiteral("delete"))->trigger();
        QList<qint32> more{2, 3};
        // Calls the database object directly and goes around the disabled command, to show that
        // the object refuses the nested update on its own.
        nested = w.iTunesDB()->removeSongsFromIPod(more);
    });
    toolbarButton(w, QStringLiteral("delete"))->trigger();

    ASSERT_TRUE(ran);
    EXPECT_FALSE(deleteEnabled);
    EXPECT_FALSE(nested.succeeded);
    EXPECT_TRUE(nested.message.text.startsWith(QStringLiteral("Tarvex is already updating the iPod's database.")))
        << nested.message.text.toStdString();
    // Only the first delete's question was asked.
    EXPECT_EQ(s.messages.shown().size(), 1);  // the first question only: the second Delete never started
    // Delete is enabled again once the first delete has ended.
    EXPECT_TRUE(toolbarButton(w, QStringLiteral("delete"))->isEnabled());

    // Only the first Delete happened, and the database reads.
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 5);
    // A new database object reads the file written by the first delete; it must parse and allow
    // updates again.
    clsITunesDB reread(s.ipod.root());
    ASSERT_NO_THROW(reread.parseDBFile());
    EXPECT_TRUE(reread.isUpdateAllowed()) << reread.updateDisallowedReason().toStdString();
    // Six songs less "Hello" leaves 5.
    EXPECT_EQ(reread.nbrIPodSongs, 5);
    // "Hello" (song 1) was deleted; "Sizes" (song 4) stays, because the nested delete never ran.
    EXPECT_FALSE(QFile::exists(s.ipod.songFile(1)));
    EXPECT_TRUE(QFile::exists(s.ipod.songFile(4)));
    // The progress window is closed so it does not stay open into the next test.
    frmProgress::instance()->close();
}
