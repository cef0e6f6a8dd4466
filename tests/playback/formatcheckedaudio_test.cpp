// The audio device that refuses songs of a kind the system cannot play: the song is not opened and
// reads as finished, so the player goes on; what is missing is told once; the kinds that
// can be played pass straight through to the device, asked about once.
#include "platform/testing/scriptedaudiobackend.h"
#include "playback/clsMP3Player.h"
#include "playback/formatcheckedaudio.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

struct CheckedDevice {
    platform::ScriptedAudioBackend *device = nullptr;  // owned by `audio`
    QMap<platform::AudioFormat, int> asked;
    QStringList told;
    std::unique_ptr<FormatCheckedAudio> audio;

    // MP4 songs (AAC, Apple Lossless) and AIFF songs lack FFmpeg's plug-in; MP3 and WAV lack nothing.
    CheckedDevice()
    {
        auto scripted = std::make_unique<platform::ScriptedAudioBackend>();
        device = scripted.get();
        audio = std::make_unique<FormatCheckedAudio>(
            std::move(scripted),
            [this](platform::AudioFormat format) {
                ++asked[format];
                const bool needsLibav = format == platform::AudioFormat::Mp4 || format == platform::AudioFormat::Aiff;
                return needsLibav ? QStringLiteral("gstreamer1.0-libav") : QString();
            },
            [this](const QString &missing) { told.append(missing); });
    }
};

}  // namespace

TEST(FormatCheckedAudio, aSongOfAKindThatCannotPlayIsNotOpenedAndToldOnce)
{
    CheckedDevice c;
    clsMP3Player player(*c.audio);

    player.playSong(QStringLiteral("/ipod/F00/AAAA.m4a"), 5);
    EXPECT_FALSE(c.device->calls().contains(QStringLiteral("open /ipod/F00/AAAA.m4a"))) << c.device->calls().join(u'|').toStdString();
    EXPECT_EQ(c.audio->mode(), platform::AudioMode::Stopped);
    EXPECT_TRUE(c.audio->lastError().contains(QStringLiteral("gstreamer1.0-libav")));
    EXPECT_TRUE(player.hasTrackFinished());  // the player goes on to the next song
    EXPECT_EQ(c.told, QStringList{QStringLiteral("gstreamer1.0-libav")});

    // The next song of that kind, or of another kind that lacks the same, is refused without telling
    // again; an MP3 plays.
    player.playSong(QStringLiteral("/ipod/F01/BBBB.M4A"), 5);
    player.playSong(QStringLiteral("/ipod/F01/DDDD.aif"), 5);
    EXPECT_TRUE(player.hasTrackFinished());
    EXPECT_EQ(c.told.size(), 1);
    player.playSong(QStringLiteral("/ipod/F02/CCCC.mp3"), 5);
    EXPECT_TRUE(c.device->calls().contains(QStringLiteral("open /ipod/F02/CCCC.mp3")));
    EXPECT_EQ(c.audio->mode(), c.device->mode());
    EXPECT_FALSE(player.hasTrackFinished());
    EXPECT_TRUE(c.audio->lastError().isEmpty());
}

TEST(FormatCheckedAudio, eachKindIsAskedAboutOnceAndGoesToTheDevice)
{
    CheckedDevice c;
    const struct {
        const char *path;
        platform::AudioFormat kind;
    } songs[] = {
        {"/a.mp3", platform::AudioFormat::Mp3}, {"/b.wav", platform::AudioFormat::Wav},
        {"/e.WAV", platform::AudioFormat::Wav}, {"/f.mp3", platform::AudioFormat::Mp3},
    };
    for (const auto &song : songs) {
        SCOPED_TRACE(song.path);
        EXPECT_EQ(platform::audioFormatOfFile(QLatin1String(song.path)), song.kind);
        c.audio->open(QLatin1String(song.path));
        c.audio->playFrom(1100);
        EXPECT_EQ(c.device->openPath(), QLatin1String(song.path));
        EXPECT_EQ(c.audio->mode(), platform::AudioMode::Playing);
    }
    EXPECT_EQ(c.asked.value(platform::AudioFormat::Mp3), 1);
    const struct {
        const char *path;
        platform::AudioFormat kind;
    } kinds[] = {{"\\iPod_Control\\Music\\F01\\A.m4b", platform::AudioFormat::Mp4},
                 {"/x.M4A", platform::AudioFormat::Mp4},
                 {"/x.aif", platform::AudioFormat::Aiff},
                 {"/x.AIFF", platform::AudioFormat::Aiff},
                 {"/x.mp3.wav", platform::AudioFormat::Wav},
                 {"/no-extension", platform::AudioFormat::Mp3}};
    for (const auto &k : kinds)
        EXPECT_EQ(platform::audioFormatOfFile(QLatin1String(k.path)), k.kind) << k.path;
    EXPECT_EQ(c.asked.value(platform::AudioFormat::Wav), 1);
    EXPECT_TRUE(c.told.isEmpty());
}
