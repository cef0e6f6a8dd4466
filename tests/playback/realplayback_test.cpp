// The player for real: the player module's GStreamer device playing through a PulseAudio null sink
// of the test's own, whose monitor is recorded to hear what comes out.
#include "platform/playermodule.h"
#include "playback/clsMP3Player.h"
#include "playback/playerpanellogic.h"
#include "tests/playback/playbackfixture.h"
#include "tools/pulseserver/pulseserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using platform::AudioMode;
using playbacktest::PlaybackIPod;

namespace {

// Lets the event loop run until `done` holds or `ms` have passed; returns `done`'s last answer.
bool runUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

// Loud enough to be the tone (half of full scale), far above any dither or rounding noise.
constexpr int kHeard = 4000;
constexpr int kSilent = 16;

class RealPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << "pulseaudio did not start";
        ASSERT_EQ(platform::PlayerModule::program().missingComponent(), QString());
        audio = platform::PlayerModule::program().createBackend();
        ASSERT_TRUE(audio);
    }

    testutil::PulseServer server;
    std::unique_ptr<platform::IAudioBackend> audio;
};

}  // namespace

TEST_F(RealPlayback, aSongIsHeardAdvancesPausesAndIsFollowedByTheNext)
{
    PlaybackIPod ipod(3, playbacktest::toneMp3(3.0));
    platform::IAudioBackend &backend = *audio;
    clsMP3Player player(backend);
    playbacktest::FakeSongList songs(&ipod.db());
    PlayerPanelLogic panel(player, songs);
    testutil::SinkRecorder recorder(server);
    ASSERT_TRUE(recorder.started());

    songs.select({0}, 1);
    panel.playSelectedSong();
    // Playing starts 1.1 s into the song and moves on from there.
    ASSERT_TRUE(runUntil([&] { return backend.positionMs() > 1300; }, 15000)) << backend.positionMs();
    EXPECT_EQ(backend.mode(), AudioMode::Playing);
    int heard = 0;
    runUntil([&] { return (heard = std::max(heard, testutil::peak(recorder.take()))) > kHeard; }, 3000);
    EXPECT_GT(heard, kHeard);

    // Paused, it holds its place.
    panel.cmdPlayClick();
    EXPECT_EQ(panel.playerStatus(), "Status: Paused");
    runFor(300);
    const qint64 pausedAt = backend.positionMs();
    runFor(600);
    EXPECT_LE(std::abs(backend.positionMs() - pausedAt), 50);
    panel.cmdPlayClick();
    EXPECT_EQ(panel.playerStatus(), "Status: Playing");

    // The song's end, seen by the timer's step, starts the next one. The bounds only keep a hung
    // pipeline from hanging the test; a machine busy with other tests may open the next song slowly.
    const bool next = runUntil([&] {
        panel.timerStep();
        return panel.songInfo().contains(QLatin1String("Song 1"));
    }, 15000);
    EXPECT_TRUE(next) << panel.songInfo().toStdString();
    EXPECT_TRUE(runUntil([&] { return backend.positionMs() > 1300; }, 15000));

    // Stopped, nothing more is heard.
    panel.cmdStopClick();
    runFor(400);
    recorder.take();
    runFor(500);
    EXPECT_LE(testutil::peak(recorder.take()), kSilent);
    EXPECT_EQ(backend.mode(), AudioMode::NotOpen);
}

TEST_F(RealPlayback, theTrackTimeIsShownEverySecond)
{
    PlaybackIPod ipod(1, playbacktest::toneMp3(4.0));
    platform::IAudioBackend &backend = *audio;
    clsMP3Player player(backend);
    playbacktest::FakeSongList songs(&ipod.db());
    PlayerPanelLogic panel(player, songs);
    songs.select({0}, 1);
    panel.playSelectedSong();
    ASSERT_TRUE(runUntil([&] { return backend.positionMs() >= 2000; }, 15000));
    panel.timerStep();
    EXPECT_EQ(panel.trackTime(), "[0:02]");
}

// Missing and undecodable files count as finished songs: the panel goes on to the next one.
TEST_F(RealPlayback, songsThatCannotBePlayedArePassedOver)
{
    PlaybackIPod ipod(4, playbacktest::toneMp3(3.0));
    ASSERT_TRUE(QFile::remove(ipod.songFile(1)));
    testutil::writeFile(ipod.songFile(2), QByteArray("this is not an mp3 file\n").repeated(200));
    platform::IAudioBackend &backend = *audio;
    clsMP3Player player(backend);
    playbacktest::FakeSongList songs(&ipod.db());
    PlayerPanelLogic panel(player, songs);

    songs.select({1}, 2);
    panel.playSelectedSong();
    EXPECT_EQ(panel.playerStatus(), "Status: Playing");
    runFor(200);
    panel.timerStep();  // song 1 is missing: on to song 2
    EXPECT_TRUE(panel.songInfo().contains(QLatin1String("Song 2")));
    const bool passed = runUntil([&] {
        panel.timerStep();  // song 2 does not decode: on to song 3
        return panel.songInfo().contains(QLatin1String("Song 3"));
    }, 5000);
    EXPECT_TRUE(passed);
    EXPECT_TRUE(runUntil([&] { return backend.positionMs() > 1300 && backend.mode() == AudioMode::Playing; }, 5000));
    EXPECT_TRUE(backend.lastError().isEmpty());
}
