// The master-volume module: on a mixer double for the mapping and the failures, and for real on a
// PulseAudio server of the test's own.
#include "platform/sound/systemmixer.h"
#include "platform/testing/scriptedmessagebox.h"
#include "playback/volume.h"
#include "tools/pulseserver/pulseserver.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::MixerControl;

namespace {

// Slider double that keeps the last position and availability the volume module gives it.
struct RecordingSlider : IVolumeSlider {
    void setPosition(int p) override { position = p; }
    void setAvailable(bool a) override { available = a; }
    int position = -1;  // never set
    bool available = true;
};

// Mixer double whose fields decide whether open succeeds, whether a master control is found and
// what a read returns. Each write is logged in `written` and also becomes the value, so the next
// read returns what was written.
struct FakeMixer : platform::IMixer {
    bool open() override { return opens; }
    std::optional<MixerControl> masterVolumeControl() override
    {
        return hasControl ? std::optional<MixerControl>(MixerControl{QStringLiteral("card"), QStringLiteral("Master")})
                          : std::nullopt;
    }
    std::optional<quint32> readVolume(const MixerControl &) override { return value; }
    bool writeVolume(const MixerControl &, quint32 v) override
    {
        written << v;
        value = v;
        return true;
    }
    bool opens = true;
    bool hasControl = true;
    quint32 value = 0;
    QList<quint32> written;
};

// TearDown resets the volume module's state so that the mixer from one test is not used in the
// next. `messages` collects the message boxes the module shows, so tests can check them.
class Volume : public ::testing::Test {
protected:
    void TearDown() override { volume::resetVolume(); }
    platform::ScriptedMessageBox messages;
    RecordingSlider slider;
};

}  // namespace

TEST_F(Volume, theSliderShowsTheSystemVolumeAndSetsItWhenMoved)
{
    // System value 0..65535 to slider 0..100, rounded to nearest. 655 gives 0.9995, so 1. 327
    // gives 0.499, so 0, while 328 gives 0.5005, so 1. 64880 gives 99.0005, so 99. Showing the
    // volume must never write it.
    const std::pair<quint32, int> shown[] = {{65535, 100}, {0, 0}, {32768, 50}, {655, 1}, {64880, 99}, {327, 0}, {328, 1}};
    for (const auto &[value, position] : shown) {
        FakeMixer mixer;
        mixer.value = value;
        volume::initVolume(mixer, slider);
        EXPECT_EQ(slider.position, position) << value;
        EXPECT_TRUE(mixer.written.isEmpty()) << "showing the volume does not change it";
    }

    FakeMixer mixer;
    volume::initVolume(mixer, slider);
    // Slider to system value, rounded: 1 gives 655.35, so 655. 99 gives 64879.65, so 64880. 50
    // gives 32767.5, which rounds up to 32768. volumeValue() must agree with what was written.
    const std::pair<int, quint32> moved[] = {{1, 655}, {99, 64880}, {50, 32768}, {100, 65535}, {0, 0}};
    for (const auto &[position, value] : moved) {
        volume::sliderMoved(position);
        EXPECT_EQ(mixer.written.last(), value) << position;
        EXPECT_EQ(volume::volumeValue(), value);
    }
    EXPECT_TRUE(messages.shown().isEmpty());
}

// When the mixer cannot be opened, one plain message is shown. The slider keeps its unset position
// -1 and stays available, and later moves write nothing.
TEST_F(Volume, noMixerIsToldOnceAndTheSliderStays)
{
    FakeMixer mixer;
    mixer.opens = false;
    volume::initVolume(mixer, slider);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, "Couldn't open the mixer.");
    EXPECT_EQ(messages.shown()[0].icon, platform::MessageIcon::None);
    EXPECT_EQ(slider.position, -1);
    EXPECT_TRUE(slider.available);
    volume::sliderMoved(40);  // moves, writes nowhere
    EXPECT_TRUE(mixer.written.isEmpty());
}

// A mixer that opens but has no master control hides the slider without a message.
TEST_F(Volume, noVolumeControlHidesTheSlider)
{
    FakeMixer mixer;
    mixer.hasControl = false;
    volume::initVolume(mixer, slider);
    EXPECT_FALSE(slider.available);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// The sound server's own figures: pactl reports its scale, where 100 % is 65536.
TEST_F(Volume, theSoundServersMasterVolume)
{
    // Runs on a private sound server with a null sink named "nullsink". Its volume is set through
    // pactl, and the position read back is checked for each setting.
    testutil::PulseServer server;
    ASSERT_TRUE(server.running());
    platform::SystemMixer mixer;
    const std::pair<const char *, int> shown[] = {{"65536", 100}, {"0", 0}, {"32768", 50}};
    for (const auto &[set, position] : shown) {
        ASSERT_TRUE(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("nullsink"), QLatin1String(set)}));
        volume::initVolume(mixer, slider);
        EXPECT_EQ(mixer.kind(), "pulse");
        EXPECT_EQ(slider.position, position) << set;
    }
    // The server's figures differ from the module's: 99 is written as 64880 and reported as 64881,
    // and 50 as 32768 is reported as 32769.
    const std::pair<int, qint64> moved[] = {{1, 655}, {99, 64881}, {100, 65536}, {50, 32769}};
    for (const auto &[position, reported] : moved) {
        volume::sliderMoved(position);
        EXPECT_EQ(server.sinkVolume(), reported) << position;
    }
    // What the server holds reads back as what was set.
    volume::sliderMoved(99);
    EXPECT_EQ(mixer.readVolume(*mixer.masterVolumeControl()), 64880u);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// PULSE_SERVER is pointed at a socket in an empty temporary folder, so no server answers.
// initVolume must give up in under 500 ms, show the single mixer message and leave the slider
// available.
TEST_F(Volume, noSoundServerAndNoMixerDoesNotHoldTheStartUp)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + dir.filePath(QStringLiteral("nobody-listens")).toLocal8Bit());
    platform::SystemMixer mixer;
    QElapsedTimer clock;
    clock.start();
    volume::initVolume(mixer, slider);
    const qint64 took = clock.elapsed();
    // The variable is restored before any EXPECT can end the test. If it was empty before, it is
    // unset, because qputenv with an empty value would leave it set.
    qputenv("PULSE_SERVER", old);
    if (old.isEmpty())
        qunsetenv("PULSE_SERVER");
    EXPECT_LT(took, 500);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, "Couldn't open the mixer.");
    EXPECT_TRUE(slider.available);
}
