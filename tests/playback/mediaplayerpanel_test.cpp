// The player panel in the main window, offscreen, on the scripted audio device and a mixer double.
#include "app/mediaplayerhookup.h"
#include "platform/testing/scriptedaudiobackend.h"
#include "playback/clsMP3Player.h"
#include "playback/volume.h"
#include "playback/widgets/fraMediaPlayer.h"
#include "tests/browser/browserfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using browsertest::StartedWindow;
using platform::AudioMode;

namespace {

struct FakeMixer : platform::IMixer {
    bool open() override { return true; }
    std::optional<platform::MixerControl> masterVolumeControl() override
    {
        return platform::MixerControl{QStringLiteral("card"), QStringLiteral("Master")};
    }
    std::optional<quint32> readVolume(const platform::MixerControl &) override { return value; }
    bool writeVolume(const platform::MixerControl &, quint32 v) override
    {
        value = v;
        return true;
    }
    quint32 value = 32768;
};

const QString kSettings = QStringLiteral("SelectedColumns=Title,Artist,Album,Genre,Length,\n"
                                         "ColumnWidths=150,100,100,100,50,100,60,100,100,100,\n"
                                         "defaultPlaylistAction=view\ndefaultSongAction=play\n");

// The main window on the small iPod with the player panel in it.
struct PlayerWindow {
    explicit PlayerWindow(const QString &settings = kSettings)
        : s(settings, [this](frmMain &w) { hookup = std::make_unique<MediaPlayerHookup>(w, mixer); })
    {
        playAvailableBeforePlayer = s.window->isCommandAvailable(MainCommand::Play);
        hookup->createPlayer(backend);
        panel = hookup->panel();
    }
    ~PlayerWindow() { volume::resetVolume(); }

    void select(const QList<int> &rows)
    {
        frmMain &w = *s.window;
        QItemSelectionModel *selection = browsertest::selectionModel(w);
        selection->clearSelection();
        for (int row : rows)
            selection->select(browsertest::model(w)->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            selection->setCurrentIndex(browsertest::model(w)->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    }
    // The song the device has open (index in the small iPod), -1 when none.
    int playing() const
    {
        for (int i = 0; i < 6; ++i)
            if (backend.openPath() == QDir::cleanPath(s.ipod.songFile(i)))
                return i;
        return -1;
    }

    platform::ScriptedAudioBackend backend;
    FakeMixer mixer;
    std::unique_ptr<MediaPlayerHookup> hookup;
    StartedWindow s;
    fraMediaPlayer *panel = nullptr;
    bool playAvailableBeforePlayer = true;
};

}  // namespace

TEST(MediaPlayerPanel, hiddenAtStartWithItsControlsAndTheSystemVolume)
{
    PlayerWindow p;
    frmMain &w = *p.s.window;
    EXPECT_FALSE(browsertest::fraMediaPlayer(w)->isVisible());
    // Play is given once the player exists.
    EXPECT_FALSE(p.playAvailableBeforePlayer);
    EXPECT_TRUE(w.isCommandAvailable(MainCommand::Play));
    EXPECT_TRUE(browsertest::menuItem(w, QStringLiteral("mnuPlay"))->isEnabled());
    EXPECT_EQ(p.panel->slideVol()->value(), 50);  // the mixer's 32768, read in the load step
    EXPECT_EQ(p.mixer.value, 32768u);             // and not written back
    EXPECT_FALSE(p.panel->tmrMediaPlayer()->isActive());
    EXPECT_EQ(p.panel->tmrMediaPlayer()->interval(), 1000);

    const std::tuple<QPushButton *, const char *, const char *> buttons[] = {
        {p.panel->cmdPrev(), "<<", "Previous Track"},
        {p.panel->cmdPlay(), "> II", "Play / Pause"},
        {p.panel->cmdStop(), "[ ]", "Stop"},
        {p.panel->cmdNext(), ">>", "Next Track"},
    };
    for (const auto &[button, caption, tip] : buttons) {
        EXPECT_EQ(button->text(), QString::fromLatin1(caption));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(tip));
    }
    EXPECT_EQ(p.panel->lblPlayerStatus()->text(), "Status: Stopped");
    EXPECT_TRUE(p.panel->lblPlayerStatus()->font().bold());
    EXPECT_EQ(p.panel->lblTrackTime()->text(), "[0:00]");
    EXPECT_TRUE(p.panel->txtSongInfo()->toPlainText().isEmpty());
    EXPECT_EQ(p.panel->findChild<QLabel *>(QStringLiteral("Label6"))->text(), "Player");

    // The slider sets the master volume as it moves.
    p.panel->slideVol()->setValue(1);
    EXPECT_EQ(p.mixer.value, 655u);
    p.panel->slideVol()->setValue(99);
    EXPECT_EQ(p.mixer.value, 64880u);
}

TEST(MediaPlayerPanel, doubleClickPlaysAndTheButtonsStepPauseAndStop)
{
    PlayerWindow p;
    frmMain &w = *p.s.window;
    w.displayPlaylistSongs(0);  // <All Songs>: the six songs in order
    p.select({2});
    w.listActivated();
    EXPECT_EQ(p.playing(), 2);
    EXPECT_TRUE(browsertest::fraMediaPlayer(w)->isVisible());
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::Player);
    EXPECT_TRUE(browsertest::toolbarButton(w, QStringLiteral("MediaPlayer"))->isChecked());
    EXPECT_EQ(p.panel->lblPlayerStatus()->text(), "Status: Playing");
    EXPECT_TRUE(p.panel->txtSongInfo()->toPlainText().startsWith(QStringLiteral("Title: \n lovely day\n\nArtist: \n Bill Withers")));
    EXPECT_TRUE(p.panel->tmrMediaPlayer()->isActive());
    EXPECT_TRUE(p.backend.calls().contains(QStringLiteral("play 1100")));

    QTest::mouseClick(p.panel->cmdNext(), Qt::LeftButton);
    EXPECT_EQ(p.playing(), 3);
    QTest::mouseClick(p.panel->cmdPrev(), Qt::LeftButton);
    QTest::mouseClick(p.panel->cmdPrev(), Qt::LeftButton);
    EXPECT_EQ(p.playing(), 1);

    // The timer's tick shows the time.
    p.backend.setPosition(61999);
    QTest::qWait(1200);
    EXPECT_EQ(p.panel->lblTrackTime()->text(), "[1:01]");

    QTest::mouseClick(p.panel->cmdPlay(), Qt::LeftButton);
    EXPECT_EQ(p.panel->lblPlayerStatus()->text(), "Status: Paused");
    EXPECT_FALSE(p.panel->tmrMediaPlayer()->isActive());
    EXPECT_EQ(p.backend.mode(), AudioMode::Paused);
    QTest::mouseClick(p.panel->cmdNext(), Qt::LeftButton);  // Next while paused plays on
    EXPECT_EQ(p.playing(), 2);
    EXPECT_EQ(p.panel->lblPlayerStatus()->text(), "Status: Playing");
    EXPECT_TRUE(p.panel->tmrMediaPlayer()->isActive());

    QTest::mouseClick(p.panel->cmdStop(), Qt::LeftButton);
    EXPECT_EQ(p.backend.mode(), AudioMode::NotOpen);
    EXPECT_FALSE(browsertest::fraMediaPlayer(w)->isVisible());
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::None);
    EXPECT_EQ(p.panel->lblPlayerStatus()->text(), "Status: Stopped");
    EXPECT_EQ(p.panel->lblTrackTime()->text(), "");
    EXPECT_TRUE(p.panel->txtSongInfo()->toPlainText().isEmpty());
    EXPECT_FALSE(p.panel->tmrMediaPlayer()->isActive());

    // Play / Pause with nothing playing does nothing.
    p.backend.clearCalls();
    QTest::mouseClick(p.panel->cmdPlay(), Qt::LeftButton);
    EXPECT_TRUE(p.backend.calls().isEmpty());
    EXPECT_EQ(p.panel->lblPlayerStatus()->text(), "Status: Stopped");
}

// When the system cannot play (the gate, which names what is missing, says no), no song starts.
TEST(MediaPlayerPanel, aClosedPlayGateStartsNoSong)
{
    PlayerWindow p;
    frmMain &w = *p.s.window;
    int asked = 0;
    p.panel->setPlayGate([&asked] {
        ++asked;
        return false;
    });
    w.displayPlaylistSongs(0);
    p.select({2});
    w.listActivated();
    QTest::mouseClick(p.panel->cmdNext(), Qt::LeftButton);
    QTest::mouseClick(p.panel->cmdPlay(), Qt::LeftButton);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(p.backend.mode(), AudioMode::NotOpen);
    EXPECT_TRUE(p.backend.calls().isEmpty()) << p.backend.calls().join(QLatin1Char(' ')).toStdString();

    p.panel->setPlayGate([] { return true; });
    w.listActivated();
    EXPECT_EQ(p.playing(), 2);
}

TEST(MediaPlayerPanel, theContextMenusPlayRunsThroughTheSelectionAndAMissingFileIsPassedOver)
{
    PlayerWindow p;
    frmMain &w = *p.s.window;
    w.displayPlaylistSongs(0);
    p.select({0, 3, 5});
    p.backend.failOn(QDir::cleanPath(p.s.ipod.songFile(3)));
    ASSERT_TRUE(w.prepareContextMenu());
    browsertest::menuItem(w, QStringLiteral("mnuPlay"))->trigger();
    EXPECT_EQ(p.playing(), 0);
    p.backend.finishSong();
    QTest::qWait(1200);  // the song's end: on to the second selected song, which will not play
    EXPECT_EQ(p.playing(), 3);
    QTest::qWait(1000);  // and on to the third
    EXPECT_EQ(p.playing(), 5);
    p.backend.finishSong();
    QTest::qWait(1000);  // the end of the selection: stopped, the panel hidden
    EXPECT_EQ(p.playing(), -1);
    EXPECT_EQ(p.panel->lblPlayerStatus()->text(), "Status: Stopped");
    EXPECT_FALSE(browsertest::fraMediaPlayer(w)->isVisible());
}

TEST(MediaPlayerPanel, playingWithTheSearchPanelShownLeavesItInPlace)
{
    PlayerWindow p;
    frmMain &w = *p.s.window;
    w.displayPlaylistSongs(0);
    browsertest::toolbarButton(w, QStringLiteral("search"))->trigger();
    ASSERT_EQ(w.sidePanel(), frmMain::SidePanel::Search);
    browsertest::searchBox(w, 0)->setText(QStringLiteral("lov"));
    p.select({1});
    w.listActivated();
    EXPECT_EQ(p.playing(), 2);  // "lovely day", the second row of the filtered list
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::Search);
    EXPECT_TRUE(browsertest::fraSearch(w)->isVisible());
    EXPECT_FALSE(browsertest::fraMediaPlayer(w)->isVisible());
    EXPECT_EQ(p.panel->lblPlayerStatus()->text(), "Status: Playing");

    // Stop hides the (hidden) player panel only: the search panel, its filter and the list's
    // place beside it stay as they were.
    QTest::mouseClick(p.panel->cmdStop(), Qt::LeftButton);
    EXPECT_EQ(p.playing(), -1);
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::Search);
    EXPECT_TRUE(browsertest::fraSearch(w)->isVisible());
    EXPECT_TRUE(browsertest::toolbarButton(w, QStringLiteral("search"))->isChecked());
    EXPECT_EQ(browsertest::searchBox(w, 0)->text(), QStringLiteral("lov"));
    EXPECT_EQ(browsertest::grdMusic(w)->x(), 2500 / 15 + 1);
    EXPECT_EQ(browsertest::listView(w)->model()->rowCount(), 3);
    p.select({1});
    w.listActivated();
    EXPECT_EQ(p.playing(), 2);

    // Opening the player panel with the toolbar shows the song playing.
    browsertest::toolbarButton(w, QStringLiteral("MediaPlayer"))->trigger();
    EXPECT_TRUE(browsertest::fraMediaPlayer(w)->isVisible());
    EXPECT_TRUE(p.panel->txtSongInfo()->toPlainText().contains(QLatin1String("lovely day")));

    // A picture of the window with the panel, for a person to look at.
    const QString shot = qEnvironmentVariable("TARVEX_BUILD_DIR", QDir::tempPath()) + QStringLiteral("/player-panel.png");
    QTest::qWait(100);
    w.grab().save(shot);
}
