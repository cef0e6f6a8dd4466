// The keys a desktop user brings to the main window, offscreen on the small iPod: Delete in the
// song list, Ctrl+F, Ctrl+Q, and F5 after another program changed the database.
#include "app/maincontroller.h"
#include "database/clsITunesDB.h"
#include "tests/browser/browserfixture.h"
#include "tests/support/activewindow.h"
#include "tests/support/progresswindow.h"
#include "ui/frmProgress.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace browsertest;
using platform::MessageAnswer;

namespace {

const QString kDeleteOne = QStringLiteral("Are you sure you want to delete the 1 selected songs?");

int rowOf(frmMain &w, const QString &title)
{
    for (int row = 0; row < model(w)->rowCount(); ++row)
        if (model(w)->cellText(row, 0) == title)
            return row;
    return -1;
}

QStringList rowTexts(frmMain &w)
{
    QStringList texts;
    for (int row = 0; row < model(w)->rowCount(); ++row)
        texts << model(w)->cellText(row, 0);
    return texts;
}

// The window at the front, as the user's keys find it.
void activate(frmMain &w)
{
    w.activateWindow();
    ASSERT_TRUE(testutil::becomesActive(&w));
}

}  // namespace

TEST(DesktopKeys, DeleteInTheSongListRunsTheDeleteCommand)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    // The playlist view has no Delete: the key does nothing there.
    QTest::keyClick(listView(w), Qt::Key_Delete);
    EXPECT_TRUE(s.messages.shown().isEmpty());

    w.displayPlaylistSongs(0);
    selectRows(w, {rowOf(w, QStringLiteral("Hello"))});
    s.messages.queueAnswer(MessageAnswer::No);
    QTest::keyClick(listView(w), Qt::Key_Delete);
    ASSERT_EQ(s.messages.shown().size(), 1);
    EXPECT_EQ(s.messages.lastText(), kDeleteOne);
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 6);

    // Yes: the same deletion as the button's, with its progress window.
    s.messages.clear();
    selectRows(w, {rowOf(w, QStringLiteral("Hello"))});
    s.messages.queueAnswer(MessageAnswer::Yes);
    QTest::keyClick(listView(w), Qt::Key_Delete);
    EXPECT_EQ(s.messages.shown().first().text, kDeleteOne);
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 5);
    EXPECT_EQ(rowOf(w, QStringLiteral("Hello")), -1);
    EXPECT_EQ(frmProgress::instance()->windowTitle(), QStringLiteral("Transfer complete!"));
    testutil::closeProgressWindow();
}

TEST(DesktopKeys, CtrlFAndTheSearchButtonPutTheCursorInTheSearchBox)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    activate(w);
    // In the playlist view there is no search.
    QTest::keyClick(listView(w), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::None);

    w.displayPlaylistSongs(0);
    listView(w)->setFocus();
    QTest::keyClick(listView(w), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::Search);
    EXPECT_TRUE(toolbarButton(w, QStringLiteral("search"))->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), searchBox(w, 0));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lov"));
    EXPECT_EQ(rowTexts(w), (QStringList{QStringLiteral("Love Song"), QStringLiteral("lovely day"), QStringLiteral("Glove Box")}));

    // Back in the list, Ctrl+F returns to the box; the panel and its filter stay.
    listView(w)->setFocus();
    QTest::keyClick(listView(w), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), searchBox(w, 0));
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::Search);
    EXPECT_EQ(searchBox(w, 0)->text(), QStringLiteral("lov"));

    // The Search button opens the panel with the cursor in it too.
    toolbarButton(w, QStringLiteral("search"))->trigger();
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::None);
    listView(w)->setFocus();
    toolbarButton(w, QStringLiteral("search"))->trigger();
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::Search);
    EXPECT_EQ(QApplication::focusWidget(), searchBox(w, 0));
}

TEST(DesktopKeys, CtrlQExits)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    activate(w);
    EXPECT_EQ(menuItem(w, QStringLiteral("mnuExit"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QTest::keyClick(listView(w), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(QFile::exists(s.ipod.programFolder() + QStringLiteral("/tarvex.ini")));  // saved, as Exit does
}

// Another program changed the database: an update is refused, saying to press F5; F5 reads it
// again, rebuilds the view from it, and updates work again.
TEST(DesktopKeys, F5ReadsTheDatabaseAgain)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    activate(w);
    s.openPlaylist(QStringLiteral("Triple"));
    ASSERT_FALSE(w.isPlaylistView());

    gpodpeer::PeerDatabase changed;
    changed.songs = s.ipod.written().songs.mid(0, 3);
    changed.playlists = {{QStringLiteral("Pair"), false, false, {0, 1}}, {QStringLiteral("New one"), false, false, {2}}};
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(s.ipod.root(), changed, {}, &error)) << error.toStdString();

    w.displayPlaylistSongs(0);
    selectRows(w, {rowOf(w, QStringLiteral("Hello"))});
    s.messages.queueAnswer(MessageAnswer::Yes);
    QTest::keyClick(listView(w), Qt::Key_Delete);
    EXPECT_TRUE(s.messages.lastText().endsWith(
        QLatin1String("Make sure all iPod programs are closed (especially iTunes) and press F5 to read it again.")))
        << s.messages.lastText().toStdString();
    testutil::closeProgressWindow();
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 6);

    // The playlist shown is still there: its songs as they are now.
    s.openPlaylist(QStringLiteral("Pair"));
    s.messages.clear();
    activate(w);
    QTest::keyClick(listView(w), Qt::Key_F5);
    EXPECT_TRUE(s.messages.shown().isEmpty());
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 3);
    EXPECT_FALSE(w.isPlaylistView());
    EXPECT_EQ(rowTexts(w), (QStringList{QStringLiteral("Love Song"), QStringLiteral("Hello")}));

    // A playlist that is gone leaves the playlists to choose from.
    s.openPlaylist(QStringLiteral("New one"));
    changed.playlists = {{QStringLiteral("Pair"), false, false, {0, 1}}};
    changed.songs = s.ipod.written().songs.mid(0, 3);
    ASSERT_TRUE(gpodpeer::writeDatabase(s.ipod.root(), changed, {}, &error)) << error.toStdString();
    activate(w);
    QTest::keyClick(listView(w), Qt::Key_F5);
    EXPECT_TRUE(w.isPlaylistView());
    EXPECT_EQ(model(w)->rowCount(), 3);  // <All Songs>, On-The-Go, Pair

    // The update goes through now.
    w.displayPlaylistSongs(0);
    selectRows(w, {rowOf(w, QStringLiteral("Hello"))});
    s.messages.clear();
    s.messages.queueAnswer(MessageAnswer::Yes);
    QTest::keyClick(listView(w), Qt::Key_Delete);
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 2);

    // F5 while an update runs (its progress lets the keys through) waits for it to finish.
    testutil::closeProgressWindow();
    selectRows(w, {rowOf(w, QStringLiteral("Love Song"))});
    s.messages.clear();
    s.messages.queueAnswer(MessageAnswer::Yes);
    int pressed = 0;
    const QMetaObject::Connection during =
        QObject::connect(w.iTunesDB(), &clsITunesDB::songDeleted, &w, [&w, &pressed](const QString &) {
            if (pressed++ == 0)
                w.findChild<QAction *>(QStringLiteral("keyReadAgain"))->trigger();
        });
    QTest::keyClick(listView(w), Qt::Key_Delete);
    QObject::disconnect(during);
    EXPECT_GE(pressed, 1);
    EXPECT_TRUE(s.messages.shown().size() >= 2 && s.messages.shown().at(1).text == kBusyReadingAgainMessage)
        << s.messages.lastText().toStdString();
    EXPECT_EQ(w.iTunesDB()->nbrIPodSongs, 1);
    testutil::closeProgressWindow();
}
