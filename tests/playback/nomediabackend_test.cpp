// The window program on a PC where the player module cannot load (here: it lacks GStreamer's core
// library): the program comes up as ever, without playback; Play names the missing package in the
// missing-component window, and after "Exit" the program goes on.
#include "app/mediaplayerhookup.h"
#include "app/playbackstart.h"
#include "platform/mixer.h"
#include "playback/volume.h"
#include "playback/widgets/fraMediaPlayer.h"
#include "shell/widgets/frmFileNeeded.h"
#include "tests/browser/browserfixture.h"
#include "tests/support/brokenplayermodule.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using browsertest::StartedWindow;

namespace {

struct NoMixer : platform::IMixer {
    bool open() override { return false; }
    std::optional<platform::MixerControl> masterVolumeControl() override { return std::nullopt; }
    std::optional<quint32> readVolume(const platform::MixerControl &) override { return std::nullopt; }
    bool writeVolume(const platform::MixerControl &, quint32) override { return false; }
};

// Answers the missing-component window when it opens: records the part it names, then "Exit".
struct ExitAnswer {
    ExitAnswer()
    {
        QTimer::singleShot(0, [this] {
            auto *window = qobject_cast<frmFileNeeded *>(QApplication::activeModalWidget());
            if (!window)
                return;
            named = window->filename();
            window->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        });
    }
    QString named;
};

}  // namespace

TEST(NoMediaBackend, theProgramStartsWithoutPlaybackAndPlayNamesTheMissingPart)
{
    // The program's module is looked for where this names it, before the program's own folders.
    QTemporaryDir modules;
    ASSERT_TRUE(modules.isValid());
    QString error;
    const QString module = testutil::makePlayerModuleWithoutGStreamer(modules.path(), &error);
    ASSERT_FALSE(module.isEmpty()) << error.toStdString();
    qputenv("TARVEX_PLAYER_MODULE", QFile::encodeName(module));

    NoMixer mixer;
    std::unique_ptr<MediaPlayerHookup> hookup;
    StartedWindow s(QStringLiteral("defaultSongAction=play\n"),
                    [&](frmMain &w) { hookup = std::make_unique<MediaPlayerHookup>(w, mixer); });
    ASSERT_TRUE(s.started);
    frmMain &w = *s.window;
    std::unique_ptr<platform::IAudioBackend> audio;
    startPlayback(*hookup, audio, &w);
    EXPECT_FALSE(audio);
    EXPECT_EQ(hookup->panel()->player(), nullptr);
    EXPECT_TRUE(w.isCommandAvailable(MainCommand::Play));

    // A double-click with the "play" action, the Play menu item, the panel's buttons: each time
    // the window names the part, and nothing plays.
    w.displayPlaylistSongs(0);
    QItemSelectionModel *selection = browsertest::selectionModel(w);
    selection->select(browsertest::model(w)->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(browsertest::model(w)->index(2, 0), QItemSelectionModel::NoUpdate);
    const std::function<void()> starts[] = {
        [&w] { w.listActivated(); },
        [&w] {
            ASSERT_TRUE(w.prepareContextMenu());
            browsertest::menuItem(w, QStringLiteral("mnuPlay"))->trigger();
        },
        [&hookup] { QTest::mouseClick(hookup->panel()->cmdPlay(), Qt::LeftButton); },
        [&hookup] { QTest::mouseClick(hookup->panel()->cmdNext(), Qt::LeftButton); },
    };
    for (const auto &start : starts) {
        ExitAnswer answer;
        start();
        EXPECT_EQ(answer.named, QStringLiteral("libgstreamer1.0-0"));
        EXPECT_FALSE(audio);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(hookup->panel()->lblPlayerStatus()->text(), QStringLiteral("Status: Stopped"));
        EXPECT_FALSE(hookup->panel()->tmrMediaPlayer()->isActive());
    }
    // Stop still does what it does, with nothing to stop.
    QTest::mouseClick(hookup->panel()->cmdStop(), Qt::LeftButton);
    // The program goes on: its window is there and answers.
    EXPECT_TRUE(w.isVisible());
    w.displayPlaylistSongs(0);
    EXPECT_EQ(browsertest::model(w)->rowCount(), 6);
    volume::resetVolume();
}
