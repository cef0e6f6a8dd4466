// The player and the player panel's stepping, on the scripted audio device: no window, no sound.
#include "platform/testing/scriptedaudiobackend.h"
#include "playback/clsMP3Player.h"
#include "playback/playerpanellogic.h"
#include "tests/playback/playbackfixture.h"

#include <gtest/gtest.h>

#include <optional>

using platform::AudioMode;
using platform::ScriptedAudioBackend;
using playbacktest::FakeSongList;
using playbacktest::PlaybackIPod;

namespace {

// Members are built in declaration order. The iPod comes before `songs`, which takes its database;
// the backend comes before the player; the player and `songs` come before the panel that holds
// both. The iPod has the default ten songs and no files.
struct PanelOnIPod {
    PlaybackIPod ipod;
    ScriptedAudioBackend backend;
    clsMP3Player player{backend};
    FakeSongList songs{&ipod.db()};
    PlayerPanelLogic panel{player, songs};

    // The song the device has open, -1 when none.
    int playing() const { return playbacktest::songOfPath(backend.openPath()); }
};

}  // namespace

TEST(clsMP3Player, playSongClosesTheOldSongAndStartsTheNewOneAt1100Ms)
{
    ScriptedAudioBackend backend;
    clsMP3Player player(backend);
    EXPECT_EQ(player.state, clsMP3Player::Stopped);
    // Whatever duration is passed (200, then 61), playback starts at 1100 ms. Each song is
    // preceded by a close, even the first.
    player.playSong(QStringLiteral("/a.mp3"), 200);
    player.playSong(QStringLiteral("/b.mp3"), 61);
    EXPECT_EQ(backend.calls(), (QStringList{"close", "open /a.mp3", "play 1100", "close", "open /b.mp3", "play 1100"}));
    EXPECT_EQ(player.state, clsMP3Player::Playing);
    EXPECT_EQ(player.duration, 61);

    // The position is truncated to whole seconds: 61999 ms gives 61.
    backend.setPosition(61999);
    EXPECT_EQ(player.getCurrentTrackPosition(), 61);
    // The jump's milliseconds go to the device unchanged.
    player.jumpToTime(5000);
    EXPECT_EQ(backend.calls().last(), "play 5000");
}

TEST(clsMP3Player, onlyAStoppedSongHasFinishedAndIsThenClosed)
{
    ScriptedAudioBackend backend;
    // Held in an optional so that the player can be destroyed part-way through, at the reset
    // below.
    std::optional<clsMP3Player> player(std::in_place, backend);
    player->playSong(QStringLiteral("/a.mp3"), 10);
    EXPECT_FALSE(player->hasTrackFinished());  // playing
    player->pausePlayback();
    EXPECT_EQ(player->state, clsMP3Player::Paused);
    EXPECT_FALSE(player->hasTrackFinished());  // paused
    player->resumePlayback();
    EXPECT_EQ(player->state, clsMP3Player::Playing);
    backend.finishSong();
    // The closing is done by hasTrackFinished itself: once it reports the end, the state is
    // Stopped and the device NotOpen.
    EXPECT_TRUE(player->hasTrackFinished());
    EXPECT_EQ(player->state, clsMP3Player::Stopped);
    EXPECT_EQ(backend.mode(), AudioMode::NotOpen);

    // A song that is not open at all (its location was refused) is finished too; nothing open
    // while stopped is simply stopped.
    player->playSong(QString(), 10);
    EXPECT_EQ(backend.calls().last(), "close");
    EXPECT_TRUE(player->hasTrackFinished());
    // Only the first check reports a finish; after it the player is simply stopped.
    EXPECT_FALSE(player->hasTrackFinished());

    player->playSong(QStringLiteral("/a.mp3"), 10);
    backend.clearCalls();
    player.reset();  // the player stops when it goes
    EXPECT_EQ(backend.calls(), QStringList{"close"});
}

TEST(clsMP3Player, convertSecondsToStringDropsTheHours)
{
    // Hours are dropped. 3725 s is 1 h 2 min 5 s, giving "2:05"; 32767 s is 9 h 6 min 7 s, giving
    // "6:07"; 3600 gives "0:00".
    const std::pair<qint32, const char *> cases[] = {
        {0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {61, "1:01"}, {65, "1:05"}, {3599, "59:59"}, {3600, "0:00"}, {3725, "2:05"},
        {32767, "6:07"},
    };
    for (const auto &[secs, text] : cases)
        EXPECT_EQ(clsMP3Player::convertSecondsToString(secs), QString::fromLatin1(text)) << secs;
}

// The stepping rules, each case a run of steps on a ten-song list. After each step the song the
// device has open is checked (-1: stopped, the panel hidden).
TEST(PlayerPanelLogic, steppingRules)
{
    // Pause is a second press of Play. End is the device finishing the song, followed by the timer
    // tick that notices it.
    enum class Do { Select, Play, Next, Prev, End, Pause };
    struct Step {
        Do action;
        int expect;                    // song playing afterwards
        // In these cases the focused row is the song's index plus one: song 4 sits at row 5.
        QList<qint32> selection = {};  // Select: the songs, with the focused row below
        int focus = 0;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
    };
    // The order of the selection as given is the playing order: {7, 2, 5} plays 7, then 2, then 5.
    // In the two-song case, Next after selecting {8} at row 9 goes to song 3, the row after row 3,
    // where the last single-song start was.
    const QList<Case> cases = {
        {"one song at row 5: Next walks to row 10, then stops",
         {{Do::Select, -1, {4}, 5}, {Do::Play, 4}, {Do::Next, 5}, {Do::Next, 6}, {Do::End, 7}, {Do::Next, 8},
          {Do::Next, 9}, {Do::Next, -1}}},
        {"the end of row 10's song stops",
         {{Do::Select, -1, {9}, 10}, {Do::Play, 9}, {Do::End, -1}}},
        {"Previous from row 5 goes back to row 1, then stops",
         {{Do::Select, -1, {4}, 5}, {Do::Play, 4}, {Do::Prev, 3}, {Do::Prev, 2}, {Do::Prev, 1}, {Do::Prev, 0},
          {Do::Prev, -1}}},
        {"three selected: through them in display order, then stop",
         {{Do::Select, -1, {7, 2, 5}, 3}, {Do::Play, 7}, {Do::End, 2}, {Do::Next, 5}, {Do::End, -1}}},
        {"three selected: Previous on the first stops",
         {{Do::Select, -1, {2, 5, 7}, 3}, {Do::Play, 2}, {Do::Prev, -1}}},
        {"three selected: Previous after Next goes back",
         {{Do::Select, -1, {2, 5, 7}, 3}, {Do::Play, 2}, {Do::Next, 5}, {Do::Prev, 2}}},
        {"the selection changed to three songs: the next step follows it",
         {{Do::Select, -1, {4}, 5}, {Do::Play, 4}, {Do::Select, 4, {0, 1, 8}, 1}, {Do::Next, 1}, {Do::End, 8},
          {Do::End, -1}}},
        {"the selection changed to one song: the list from the row where playback started",
         {{Do::Select, -1, {4}, 5}, {Do::Play, 4}, {Do::Next, 5}, {Do::Select, 5, {0}, 1}, {Do::Next, 6}}},
        {"starting from two songs keeps the row of the last single start",
         {{Do::Select, -1, {2}, 3}, {Do::Play, 2}, {Do::Select, 2, {8, 9}, 9}, {Do::Play, 8}, {Do::Select, 8, {8}, 9},
          {Do::Next, 3}}},
        {"Next while paused plays the next song",
         {{Do::Select, -1, {4}, 5}, {Do::Play, 4}, {Do::Pause, 4}, {Do::Next, 5}}},
        {"a selection that shrank under the song played: Previous stops",
         {{Do::Select, -1, {1, 2, 3, 4}, 2}, {Do::Play, 1}, {Do::Next, 2}, {Do::Next, 3}, {Do::Next, 4},
          {Do::Select, 4, {1, 2}, 2}, {Do::Prev, -1}}},
        {"nothing selected: Play does nothing",
         {{Do::Select, -1, {}, 0}, {Do::Play, -1}}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh iPod, device and panel for each case, so no case sees another's state.
        PanelOnIPod t;
        for (int s = 0; s < c.steps.size(); ++s) {
            const Step &step = c.steps[s];
            switch (step.action) {
            case Do::Select: t.songs.select(step.selection, step.focus); break;
            case Do::Play: t.panel.playSelectedSong(); break;
            case Do::Next: t.panel.cmdNextClick(); break;
            case Do::Prev: t.panel.cmdPrevClick(); break;
            case Do::Pause: t.panel.cmdPlayClick(); break;
            case Do::End:
                t.backend.finishSong();
                t.panel.timerStep();
                break;
            }
            // A wrong song returns from the whole test, so any later cases do not run.
            ASSERT_EQ(t.playing(), step.expect) << "step " << s;
            // After a Select or a Pause the status need not read Playing, so those steps are not
            // checked here.
            if (step.expect >= 0 && step.action != Do::Pause && step.action != Do::Select) {
                EXPECT_EQ(t.panel.playerStatus(), "Status: Playing") << "step " << s;
                EXPECT_TRUE(t.panel.timerRunning()) << "step " << s;
                EXPECT_TRUE(t.panel.songInfo().startsWith(QStringLiteral("Title: \r\n Song %1\r\n").arg(step.expect)));
            }
        }
        // The closing checks cover only cases that end stopped by a step other than Play. The
        // "nothing selected" case, which ends on Play, is left out.
        if (c.steps.last().expect < 0 && c.steps.last().action != Do::Play) {
            EXPECT_EQ(t.panel.playerStatus(), "Status: Stopped");
            EXPECT_FALSE(t.songs.playerShown);
            EXPECT_FALSE(t.panel.timerRunning());
        }
    }
}

TEST(PlayerPanelLogic, timerShowsTheTrackTimeWhilePlaying)
{
    PanelOnIPod t;
    t.songs.select({3}, 4);
    t.panel.playSelectedSong();
    // The track time is only set by a timer step, so before the first one it still reads "[0:00]".
    EXPECT_EQ(t.panel.trackTime(), "[0:00]");  // not yet looked at
    t.backend.setPosition(61999);
    t.panel.timerStep();
    EXPECT_EQ(t.panel.trackTime(), "[1:01]");
    EXPECT_EQ(t.playing(), 3);
}

TEST(PlayerPanelLogic, playPauseAndStop)
{
    PanelOnIPod t;
    t.panel.cmdPlayClick();  // nothing plays: nothing happens
    // With nothing selected and nothing playing, Play reaches no device call at all.
    EXPECT_TRUE(t.backend.calls().isEmpty());
    EXPECT_EQ(t.panel.playerStatus(), "Status: Stopped");
    EXPECT_EQ(t.player.state, clsMP3Player::Stopped);

    t.songs.select({0}, 1);
    t.panel.playSelectedSong();
    EXPECT_TRUE(t.songs.playerShown);
    t.panel.cmdPlayClick();
    EXPECT_EQ(t.panel.playerStatus(), "Status: Paused");
    EXPECT_FALSE(t.panel.timerRunning());
    EXPECT_EQ(t.backend.mode(), AudioMode::Paused);
    t.panel.cmdPlayClick();
    EXPECT_EQ(t.panel.playerStatus(), "Status: Playing");
    EXPECT_TRUE(t.panel.timerRunning());
    EXPECT_EQ(t.backend.mode(), AudioMode::Playing);

    t.backend.setPosition(5000);
    t.panel.timerStep();
    EXPECT_EQ(t.panel.trackTime(), "[0:05]");
    t.panel.cmdStopClick();
    // Stop clears the text to empty, unlike the "[0:00]" shown before the first tick.
    EXPECT_EQ(t.panel.trackTime(), "");  // empty, not [0:00]
    EXPECT_EQ(t.panel.songInfo(), "");
    EXPECT_EQ(t.panel.playerStatus(), "Status: Stopped");
    EXPECT_FALSE(t.panel.timerRunning());
    EXPECT_FALSE(t.songs.playerShown);
    EXPECT_EQ(t.backend.mode(), AudioMode::NotOpen);
}

TEST(PlayerPanelLogic, startingWithTheSearchPanelShownLeavesItInPlace)
{
    PanelOnIPod t;
    t.songs.searchShown = true;
    t.songs.select({1}, 2);
    t.panel.playSelectedSong();
    // showPlayerPanel is never called while the search panel is shown.
    EXPECT_EQ(t.songs.panelSwitches, 0);
    EXPECT_EQ(t.playing(), 1);
}

TEST(PlayerPanelLogic, songInfoText)
{
    PanelOnIPod t;
    clsSong &song = t.ipod.db().getSong(3);
    // Song 3 is 100 + 3 = 103 s, giving "00:01:43". Its rating is 3 % 6 * 20 = 60, shown as three
    // stars with "(3)".
    EXPECT_EQ(PlayerPanelLogic::getSongInfoText(song),
              QStringLiteral("Title: \r\n Song 3\r\n\r\nArtist: \r\n Artist 3\r\n\r\nAlbum: \r\n Album 3\r\n\r\n"
                             "Length: \r\n 00:01:43\r\n\r\nRating: \r\n *** (3)\r\n"));
}

// A song whose file cannot be played counts as finished: the next step goes on to the next song,
// and the bad file is opened only once.
TEST(PlayerPanelLogic, anUnplayableSongIsPassedOver)
{
    PanelOnIPod t;
    t.backend.failOn(t.ipod.songFile(6));
    t.songs.select({5}, 6);
    t.panel.playSelectedSong();
    t.panel.cmdNextClick();
    // The failed open still leaves song 6 as the device's path, and the status reads Playing until
    // the next tick.
    EXPECT_EQ(t.playing(), 6);
    EXPECT_EQ(t.panel.playerStatus(), "Status: Playing");
    t.panel.timerStep();
    // The tick takes the failed song as finished and moves on to song 7. The filter below confirms
    // S6.mp3 was tried only once.
    EXPECT_EQ(t.playing(), 7);
    EXPECT_EQ(t.backend.calls().filter(QStringLiteral("S6.mp3")).size(), 1);

    // The last song of the list unplayable: playback stops.
    t.backend.failOn(t.ipod.songFile(9));
    t.songs.select({9}, 10);
    t.panel.playSelectedSong();
    // Song 9 is at row 10, the list's end, so passing over it leaves nothing to play.
    t.panel.timerStep();
    EXPECT_EQ(t.panel.playerStatus(), "Status: Stopped");
    EXPECT_EQ(t.backend.mode(), AudioMode::NotOpen);
}

TEST(PlayerPanelLogic, aLocationOutsideTheIPodIsNeverOpened)
{
    PanelOnIPod t;
    // The ".." parts would lead outside the iPod root, so no open is issued. The next tick then
    // goes on to song 3.
    t.ipod.db().getSong(2).filename = QStringLiteral("\\iPod_Control\\..\\..\\etc\\passwd");
    t.songs.select({2}, 3);
    t.panel.playSelectedSong();
    for (const QString &call : t.backend.calls())
        EXPECT_FALSE(call.startsWith(QLatin1String("open"))) << call.toStdString();
    t.panel.timerStep();
    EXPECT_EQ(t.playing(), 3);
}

TEST(PlayerPanelLogic, theSongPathIsResolvedWithoutRegardToCase)
{
    PanelOnIPod t;
    const QString file = t.ipod.root() + QStringLiteral("/iPod_Control/Music/F00/S4.mp3");
    // Only this song has a real file. The database names it in other case with backslashes, and
    // the opened path is the file's real one.
    testutil::writeFile(file, "x");
    t.ipod.db().getSong(4).filename = QStringLiteral("\\IPOD_CONTROL\\music\\f00\\s4.MP3");
    t.songs.select({4}, 5);
    t.panel.playSelectedSong();
    EXPECT_EQ(t.backend.openPath(), file);
}
