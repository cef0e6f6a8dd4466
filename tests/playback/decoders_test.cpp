// Each decoder the iPod's other kinds of song need, played for real through the program's player at a
// PulseAudio null sink of the test's own: AAC and Apple Lossless (GStreamer's libav plug-ins) and
// WAV, from the files the copy tests put onto the iPod.
#include "platform/audioformat.h"
#include "platform/playermodule.h"
#include "playback/clsMP3Player.h"
#include "tools/pulseserver/pulseserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kMusicDir = QStringLiteral(TARVEX_MUSIC_DIR);

// The event loop runs until `done` holds; the bound only keeps a hung pipeline from hanging the test.
bool runUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The fixtures' tones are at half of full scale; far above any dither or rounding noise.
constexpr int kHeard = 4000;

class Decoders : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()) << "pulseaudio did not start"; }

    testutil::PulseServer server;
};

TEST_P(Decoders, theSongIsHeardAtTheSink)
{
    testutil::SinkRecorder recorder(server);
    ASSERT_TRUE(recorder.started());
    const QString song = kMusicDir + QLatin1Char('/') + QLatin1String(GetParam());
    platform::PlayerModule &module = platform::PlayerModule::program();
    ASSERT_EQ(module.missingComponent(platform::audioFormatOfFile(song)), QString());
    const std::unique_ptr<platform::IAudioBackend> backend = module.createBackend();
    ASSERT_TRUE(backend);
    clsMP3Player player(*backend);
    player.playSong(song, 4);
    int heard = 0;
    runUntil([&] { return (heard = std::max(heard, testutil::peak(recorder.take()))) > kHeard; }, 15000);
    EXPECT_GT(heard, kHeard);
    EXPECT_FALSE(player.hasTrackFinished());
    player.stopPlayback();
}

INSTANTIATE_TEST_SUITE_P(EachKind, Decoders, ::testing::Values("aac.m4a", "alac.m4a", "info.wav"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
