// The main window's To PC and "Create Winamp-type playlist", connected by the program's start, reach
// the Copy to PC window and the M3U export with the window's own view and selection.
#include "database/clsITunesDB.h"
#include "platform/testing/scriptedfiledialogs.h"
#include "shell/config.h"
#include "tests/browser/browserfixture.h"
#include "topc/widgets/frmCopyToPC.h"
#include "topc/widgets/transfercommand.h"
#include "ui/frmProgress.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Uses the default settings, with no settings text.
TEST(CopyCommands, ToPCCopiesTheSelectedPlaylist)
{
    browsertest::StartedWindow s;
    ASSERT_TRUE(s.started);
    QTemporaryDir pc;
    // The Copy to PC window takes its folder from these settings; the format "%a - %t" names song
    // 0 "The Beatles - Love Song".
    appSettings().defaultExtractFolder = pc.path();
    appSettings().defaultExtractFormat = QStringLiteral("%a - %t");
    appSettings().createITunesImportFiles = false;
    browsertest::selectRows(*s.window, {s.playlistRow(QStringLiteral("Pair"))});
    browsertest::toolbarButton(*s.window, QStringLiteral("ToPC"))->trigger();

    // The window that was opened by the ToPC trigger above.
    auto *copy = qobject_cast<frmCopyToPC *>(topc::openCopyToPCWindow());
    ASSERT_NE(copy, nullptr);
    // The folder offered is the default folder with the playlist's title and a slash added.
    EXPECT_EQ(copy->txtFolder()->text(), pc.path() + QStringLiteral("/Pair/"));
    copy->cmdExtract()->click();
    // The copy has the same bytes as the placeholder written on the iPod.
    EXPECT_EQ(testutil::readFile(pc.filePath(QStringLiteral("Pair/The Beatles - Love Song.mp3"))),
              testutil::readFile(s.ipod.songFile(0)));
    EXPECT_TRUE(QFileInfo::exists(pc.filePath(QStringLiteral("Pair/Beat Happening - Hello.mp3"))));
    EXPECT_TRUE(s.messages.shown().isEmpty());
    // Closing the progress window and running the deferred deletes also removes the Copy to PC
    // window, as the last check shows.
    frmProgress::instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(topc::openCopyToPCWindow(), nullptr);
}

TEST(CopyCommands, M3UExportOfTheSelection)
{
    browsertest::StartedWindow s;
    ASSERT_TRUE(s.started);
    platform::ScriptedFileDialogs dialogs;
    QTemporaryDir pc;
    s.openPlaylist(QStringLiteral("Pair"));
    s.window->selectAllRows();
    // Answers the save dialog that the export opens.
    dialogs.queueAnswer(pc.filePath(QStringLiteral("pair.m3u")));
    browsertest::menuItem(*s.window, QStringLiteral("mnuCreatePlaylist"))->trigger();
    // Each selected song's full path on the iPod, with a CRLF after each one.
    EXPECT_EQ(testutil::readFile(pc.filePath(QStringLiteral("pair.m3u"))),
              (s.ipod.songFile(0) + QStringLiteral("\r\n") + s.ipod.songFile(1) + QStringLiteral("\r\n")).toUtf8());
    // A single Information message, shown when the export is done.
    EXPECT_EQ(s.messages.shown().size(), 1);
    EXPECT_EQ(s.messages.shown().at(0).icon, platform::MessageIcon::Information);
}

}  // namespace
