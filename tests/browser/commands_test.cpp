#include "database/clsITunesDB.h"
#include "shell/config.h"
#include "tests/browser/browserfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace browsertest;

namespace {

const QString kSettings = QStringLiteral("playListsView=columns\ndefaultPlaylistAction=transfer\ndefaultSongAction=play\n");

// Every command the window gives, in order, with what it carried.
struct GivenCommands {
    explicit GivenCommands(frmMain &w)
    {
        QObject::connect(&w, &frmMain::transferRequested, &w, [this](const ViewSelection &s) {
            given << QStringLiteral("transfer");
            transfer = s;
        });
        QObject::connect(&w, &frmMain::m3uExportRequested, &w, [this](const QList<qint32> &s) {
            given << QStringLiteral("m3u");
            songs = s;
        });
        QObject::connect(&w, &frmMain::playRequested, &w, [this](const QList<qint32> &s) {
            given << QStringLiteral("play");
            songs = s;
        });
        QObject::connect(&w, &frmMain::toIPodRequested, &w, [this] { given << QStringLiteral("toipod"); });
        QObject::connect(&w, &frmMain::optionsRequested, &w, [this] { given << QStringLiteral("options"); });
    }
    QStringList given;
    ViewSelection transfer;
    QList<qint32> songs;
};

struct Control {
    MainCommand command;
    const char *name;
    const char *unavailableTip;
};
const Control kControls[] = {
    {MainCommand::Transfer, "ToPC", "Copy selected music to your computer (not available yet)"},
    {MainCommand::Transfer, "mnuTransfer", "Not available yet"},
    {MainCommand::M3UExport, "mnuCreatePlaylist", "Not available yet"},
    {MainCommand::ToIPod, "ToIPod", "Copy music onto your iPod (not available yet)"},
    {MainCommand::Play, "mnuPlay", "Not available yet"},
};

}  // namespace

TEST(Commands, UnavailableUntilConnectedAndThenEnabled)
{
    StartedWindow s(kSettings);
    frmMain &w = *s.window;
    GivenCommands commands(w);
    // The program's start carries out Delete, the transfer to the PC, the M3U export, To iPod and
    // Options; the other subsystems are not connected. This test is about those: the copy commands
    // are withdrawn again here, so that every control of the table stands for an unconnected one.
    EXPECT_TRUE(w.isCommandAvailable(MainCommand::Delete));
    EXPECT_TRUE(w.isCommandAvailable(MainCommand::Transfer));
    EXPECT_TRUE(w.isCommandAvailable(MainCommand::M3UExport));
    EXPECT_TRUE(w.isCommandAvailable(MainCommand::ToIPod));
    EXPECT_TRUE(w.isCommandAvailable(MainCommand::Options));
    EXPECT_TRUE(menuItem(w, QStringLiteral("mnuOptions"))->isEnabled());
    EXPECT_EQ(toolbarButton(w, QStringLiteral("ToIPod"))->toolTip(), QStringLiteral("Copy music onto your iPod"));
    w.setCommandAvailable(MainCommand::Transfer, false);
    w.setCommandAvailable(MainCommand::M3UExport, false);
    w.setCommandAvailable(MainCommand::ToIPod, false);
    w.displayPlaylistSongs(0);
    EXPECT_TRUE(toolbarButton(w, QStringLiteral("delete"))->isEnabled());
    EXPECT_EQ(toolbarButton(w, QStringLiteral("delete"))->toolTip(), QStringLiteral("Delete selected music from your iPod"));

    for (bool playlistView : {true, false}) {
        SCOPED_TRACE(playlistView ? "playlist view" : "song view");
        if (playlistView)
            w.displayPlaylists();
        else
            w.displayPlaylistSongs(0);
        for (const Control &c : kControls) {
            QAction *control = w.findChild<QAction *>(QString::fromLatin1(c.name));
            ASSERT_NE(control, nullptr) << c.name;
            EXPECT_FALSE(w.isCommandAvailable(c.command));
            EXPECT_FALSE(control->isEnabled()) << c.name;
            EXPECT_EQ(control->toolTip(), QString::fromLatin1(c.unavailableTip));
            control->trigger();
        }
        // The double-click actions "transfer" (playlists) and "play" (songs) do nothing: the
        // playlist is not opened instead.
        selectRows(w, {2});
        w.listActivated();
        EXPECT_EQ(w.isPlaylistView(), playlistView);
    }
    EXPECT_TRUE(commands.given.isEmpty());

    // Once a subsystem makes its command available, its controls follow the view again.
    for (const Control &c : kControls)
        w.setCommandAvailable(c.command, true);
    for (const Control &c : kControls) {
        QAction *control = w.findChild<QAction *>(QString::fromLatin1(c.name));
        EXPECT_TRUE(control->isEnabled()) << c.name;
        EXPECT_FALSE(control->toolTip().contains(QStringLiteral("not available"), Qt::CaseInsensitive)) << c.name;
    }
    EXPECT_EQ(toolbarButton(w, QStringLiteral("ToPC"))->toolTip(), QStringLiteral("Copy selected music to your computer"));
    EXPECT_EQ(menuItem(w, QStringLiteral("mnuTransfer"))->toolTip(), QStringLiteral("Transfer"));  // the caption, as Qt gives it
    // And unavailable again.
    w.setCommandAvailable(MainCommand::ToIPod, false);
    EXPECT_FALSE(toolbarButton(w, QStringLiteral("ToIPod"))->isEnabled());
}

TEST(Commands, CarryTheViewAndSelectionWhenGiven)
{
    StartedWindow s(kSettings);
    frmMain &w = *s.window;
    for (const Control &c : kControls)
        w.setCommandAvailable(c.command, true);
    GivenCommands commands(w);
    const int pair = s.playlistRow(QStringLiteral("Pair"));
    const int triple = s.playlistRow(QStringLiteral("Triple"));

    // Playlist view: the toolbar's To PC and the "transfer" double-click carry the playlists
    // and every song of them, playlist after playlist.
    selectRows(w, {triple, pair});
    toolbarButton(w, QStringLiteral("ToPC"))->trigger();
    ASSERT_EQ(commands.given, QStringList{QStringLiteral("transfer")});
    EXPECT_TRUE(commands.transfer.playlistView);
    EXPECT_EQ(commands.transfer.playlists, (QList<qint32>{pair, triple}));
    EXPECT_EQ(commands.transfer.songs, (QList<qint32>{0, 1, 4, 4, 4}));
    EXPECT_EQ(commands.transfer.playlistIndex, -1);
    w.listActivated();
    EXPECT_EQ(commands.given.size(), 2);
    EXPECT_TRUE(w.isPlaylistView());

    // Song view: Transfer from the context menu, the export and Play carry the selected songs
    // in the list's order; the "play" double-click too.
    w.displayPlaylistSongs(pair);
    selectRows(w, {1, 0});
    commands.given.clear();
    menuItem(w, QStringLiteral("mnuTransfer"))->trigger();
    EXPECT_FALSE(commands.transfer.playlistView);
    EXPECT_EQ(commands.transfer.playlistIndex, pair);
    EXPECT_TRUE(commands.transfer.playlists.isEmpty());
    EXPECT_EQ(commands.transfer.songs, (QList<qint32>{0, 1}));
    for (const char *item : {"mnuCreatePlaylist", "mnuPlay"}) {
        commands.songs.clear();
        menuItem(w, QString::fromLatin1(item))->trigger();
        EXPECT_EQ(commands.songs, (QList<qint32>{0, 1})) << item;
    }
    selectRows(w, {1});
    QTest::keyClick(listView(w), Qt::Key_Return);
    EXPECT_EQ(commands.songs, QList<qint32>{1});
    // The same, asked of the window when a command's work needs it again.
    EXPECT_EQ(w.currentRow(), 1);
    EXPECT_EQ(w.currentSelection().songs, QList<qint32>{1});
    EXPECT_EQ(w.currentSelection().playlistIndex, pair);
    toolbarButton(w, QStringLiteral("ToIPod"))->trigger();
    // The program's start answers Options with the Options window; it is closed at once.
    QTimer::singleShot(0, qApp, [] {
        if (QWidget *options = QApplication::activeModalWidget())
            options->close();
    });
    menuItem(w, QStringLiteral("mnuOptions"))->trigger();
    EXPECT_EQ(commands.given, (QStringList{QStringLiteral("transfer"), QStringLiteral("m3u"), QStringLiteral("play"),
                                           QStringLiteral("play"), QStringLiteral("toipod"), QStringLiteral("options")}));
}

TEST(Commands, PlayerPanelHostsTheGivenWidget)
{
    StartedWindow s(kSettings);
    frmMain &w = *s.window;
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    w.setMediaPlayerPanel(first);
    EXPECT_EQ(first->parentWidget(), fraMediaPlayer(w));
    w.displayPlaylistSongs(0);
    toolbarButton(w, QStringLiteral("MediaPlayer"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), fraMediaPlayer(w)->size());
    // A new panel takes the old one's place; the old one goes.
    auto *second = new QLabel(QStringLiteral("second"));
    w.setMediaPlayerPanel(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(second->parentWidget(), fraMediaPlayer(w));
    toolbarButton(w, QStringLiteral("MediaPlayer"))->trigger();
    EXPECT_FALSE(second->isVisible());
}
