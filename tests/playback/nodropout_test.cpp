// No dropouts: a song whose pitch rises steadily (a chirp from 200 Hz to 1800 Hz in 4 s) is
// played from the main window of a 50,000-song iPod while the test keeps the window's event loop
// busy sorting the list and filtering it as keystrokes come into the search box. What reaches the
// sound server's sink is recorded (by parec into a file, so that the busy test cannot hold up the
// recording), and the pitch tells where in the song each moment of the recording is: it must
// advance with the recording's own time, without a silence or a skip of more than 30 ms.
#include "app/maincontroller.h"
#include "app/mediaplayerhookup.h"
#include "app/playbackstart.h"
#include "browser/frmMain.h"
#include "platform/mixer.h"
#include "platform/programfolder.h"
#include "playback/volume.h"
#include "playback/widgets/fraMediaPlayer.h"
#include "tests/browser/browserfixture.h"
#include "tools/dbbuilder/dbbuilder.h"
#include "tools/pulseserver/pulseserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSweepFrom = 200, kSweepTo = 1800, kSweepSeconds = 4;
constexpr double kTolerableMs = 30;

// The chirp as the test made it: 16-bit stereo samples at 44.1 kHz, and the MP3 made of them.
bool makeChirp(const QString &folder, QString *error)
{
    const QString raw = folder + QStringLiteral("/chirp.raw"), wav = folder + QStringLiteral("/chirp.wav");
    const QStringList synth{QStringLiteral("synth"), QString::number(kSweepSeconds), QStringLiteral("sine"),
                            QStringLiteral("%1:%2").arg(kSweepFrom).arg(kSweepTo), QStringLiteral("vol"), QStringLiteral("0.5")};
    const QStringList format{QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"), QStringLiteral("2"),
                             QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer")};
    const QList<std::pair<QString, QStringList>> steps{
        {QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format + QStringList{QStringLiteral("-t"), QStringLiteral("raw"), raw} + synth},
        {QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format + QStringList{wav} + synth},
        {QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), wav, folder + QStringLiteral("/chirp.mp3")}},
    };
    for (const auto &[program, arguments] : steps) {
        QProcess step;
        step.start(program, arguments);
        if (!step.waitForFinished(60000) || step.exitStatus() != QProcess::NormalExit || step.exitCode() != 0) {
            *error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                     + QString::fromLocal8Bit(step.readAllStandardError());
            return false;
        }
    }
    return true;
}

// The left channel of 16-bit little-endian stereo samples.
std::vector<double> leftChannel(const QByteArray &stereo)
{
    std::vector<double> left;
    const qsizetype frames = stereo.size() / 4;
    left.reserve(static_cast<size_t>(frames));
    for (qsizetype i = 0; i < frames; ++i)
        left.push_back(static_cast<qint16>(static_cast<quint8>(stereo[4 * i]) | (static_cast<quint8>(stereo[4 * i + 1]) << 8)));
    return left;
}

// How a recording of the chirp advances through the song.
struct ChirpTrace {
    double heardMs = 0;          // from the first loud sample to the last
    double longestQuietMs = 0;   // the longest run of near-silent samples in between
    double longestQuietAtMs = 0; // where it ends, from the first loud sample
    double largestStepMs = 0;    // the largest change of (place in the song - place in the recording)
    double startedAtMs = -1;     // the place in the song of the first loud sample
    int jumps = 0;               // moves of the place of more than the tolerable between one measurement and the next
    int windows = 0;             // the measurements it rests on
};

// The place in the song of every 10 ms of the recording, from the pitch measured over 40 ms (the
// upward zero crossings, placed between samples, give the mean frequency; the sweep is linear, so
// that is the frequency at the window's middle). Where the sound plays on without a break, the
// song's place minus the recording's stays the same; a skip moves it forward, a gap back.
ChirpTrace traceChirp(const std::vector<double> &samples)
{
    ChirpTrace trace;
    constexpr double kLoud = 8000, kQuiet = 1000;
    size_t first = 0, last = samples.size();
    while (first < samples.size() && std::abs(samples[first]) < kLoud)
        ++first;
    while (last > first && std::abs(samples[last - 1]) < kLoud)
        --last;
    if (last <= first)
        return trace;
    trace.heardMs = (last - first) * 1000.0 / kRate;
    size_t quiet = 0;
    for (size_t i = first; i < last; ++i) {
        quiet = std::abs(samples[i]) < kQuiet ? quiet + 1 : 0;
        if (quiet * 1000.0 / kRate > trace.longestQuietMs) {
            trace.longestQuietMs = quiet * 1000.0 / kRate;
            trace.longestQuietAtMs = (i - first) * 1000.0 / kRate;
        }
    }
    // The first and last moments are left out: the sound starts and ends there.
    const size_t margin = kRate / 20, window = kRate * 40 / 1000, hop = kRate / 100;
    // The mean frequency of the upward zero crossings in [from, to), and the middle of their span
    // in samples; false where there are too few crossings to tell.
    const auto pitch = [&samples](size_t from, size_t to, double *frequency, double *middle) {
        double firstCrossing = -1, lastCrossing = -1;
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i) {
            if (samples[i - 1] < 0 && samples[i] >= 0) {
                const double at = static_cast<double>(i - 1) + (-samples[i - 1]) / (samples[i] - samples[i - 1]);
                if (crossings++ == 0)
                    firstCrossing = at;
                lastCrossing = at;
            }
        }
        if (crossings < 3)
            return false;
        *frequency = (crossings - 1) * kRate / (lastCrossing - firstCrossing);
        *middle = (firstCrossing + lastCrossing) / 2;
        return true;
    };
    constexpr double kSweepRate = (kSweepTo - kSweepFrom) / kSweepSeconds;  // Hz per second
    std::vector<double> offsets;  // NaN: a window that straddles a break, where the pitch says nothing
    for (size_t start = first + margin; start + window + margin <= last; start += hop) {
        double frequency = 0, middle = 0, early = 0, earlyMiddle = 0, late = 0, lateMiddle = 0;
        const bool measured = pitch(start, start + window, &frequency, &middle)
                              && pitch(start, start + window / 2, &early, &earlyMiddle)
                              && pitch(start + window / 2, start + window, &late, &lateMiddle);
        // Unbroken, the window's halves differ by the sweep's own rise; a break between them
        // shows as more (or less) rise than that.
        const double rise = late - early - kSweepRate * (lateMiddle - earlyMiddle) / kRate;
        if (!measured || std::abs(rise) > 3) {
            offsets.push_back(std::nan(""));
            continue;
        }
        const double songSeconds = (frequency - kSweepFrom) / kSweepRate;
        offsets.push_back(songSeconds - middle / kRate);
    }
    if (const auto clean = std::find_if(offsets.begin(), offsets.end(), [](double d) { return !std::isnan(d); });
        clean != offsets.end())
        trace.startedAtMs = (*clean + static_cast<double>(first) / kRate) * 1000;
    double previous = std::nan("");
    for (const double offset : offsets) {
        if (std::isnan(offset))
            continue;
        if (!std::isnan(previous) && std::abs(offset - previous) * 1000 > kTolerableMs)
            ++trace.jumps;
        previous = offset;
    }
    trace.windows = static_cast<int>(std::count_if(offsets.begin(), offsets.end(), [](double d) { return !std::isnan(d); }));
    // Windows 50 ms apart share no samples: a break between them shows whole.
    constexpr size_t kApart = 5;
    for (size_t i = 0; i + kApart < offsets.size(); ++i) {
        if (!std::isnan(offsets[i]) && !std::isnan(offsets[i + kApart]))
            trace.largestStepMs = std::max(trace.largestStepMs, std::abs(offsets[i + kApart] - offsets[i]) * 1000);
    }
    return trace;
}

// A 50,000-song iPod whose first song is the chirp (the others have no files; they are the list to
// sort and search), with the program in <root>/Tarvex, where a double-click plays a song.
void makeIPod(const testutil::TempIPod &ipod, const QString &chirpMp3)
{
    const QString music = ipod.root() + QStringLiteral("/iPod_Control/Music/F00");
    ASSERT_TRUE(QDir().mkpath(music) && QDir().mkpath(ipod.root() + QStringLiteral("/Tarvex")));
    ASSERT_TRUE(QFile::copy(chirpMp3, music + QStringLiteral("/CHIRP.mp3")));
    testutil::writeFile(ipod.root() + QStringLiteral("/Tarvex/tarvex.ini"), "[General]\ndefaultSongAction=play\n");
    QList<dbbuilder::BuiltSong> songs;
    static const QStringList words{QStringLiteral("Love"), QStringLiteral("Über"), QStringLiteral("café"),
                                   QStringLiteral("Night"), QStringLiteral("blue"), QStringLiteral("Zebra"),
                                   QStringLiteral("Éclair"), QStringLiteral("river"), QStringLiteral("Song")};
    for (int i = 0; i < 50000; ++i) {
        dbbuilder::BuiltSong song;
        song.id = 100 + i;
        song.title = i == 0 ? QStringLiteral("Chirp")
                            : QStringLiteral("%1 %2 %3").arg(words[i % 9], words[(i / 9) % 9]).arg((i * 7919) % 50000);
        song.artist = QStringLiteral("%1 Artist %2").arg(words[(i / 81) % 9]).arg(i % 997);
        song.album = QStringLiteral("Album %1").arg((i * 31) % 4999);
        song.genre = words[(i / 7) % 9];
        song.filetype = QStringLiteral("MPEG audio file");
        song.location = i == 0 ? QStringLiteral(":iPod_Control:Music:F00:CHIRP.mp3")
                               : QStringLiteral(":iPod_Control:Music:F00:N%1.mp3").arg(i);
        song.lengthMs = i == 0 ? 4000 : 60000 + (i * 37) % 300000;
        song.sizeBytes = 100000 + static_cast<quint32>(i);
        songs << song;
    }
    ipod.writeDatabase(dbbuilder::buildDatabase(songs, {}, dbbuilder::Layout::Modern));
}

struct NoMixer : platform::IMixer {
    bool open() override { return false; }
    std::optional<platform::MixerControl> masterVolumeControl() override { return std::nullopt; }
    std::optional<quint32> readVolume(const platform::MixerControl &) override { return std::nullopt; }
    bool writeVolume(const platform::MixerControl &, quint32) override { return false; }
};

}  // namespace

// The measurement itself, on the chirp's own samples: whole, with 50 ms cut out, with 50 ms of
// silence put in.
TEST(NoDropout, theChirpsTraceFindsSkipsAndGaps)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QString error;
    ASSERT_TRUE(makeChirp(work.path(), &error)) << error.toStdString();
    const QByteArray whole = testutil::readFile(work.filePath(QStringLiteral("chirp.raw")));
    const qsizetype middle = whole.size() / 2 / 4 * 4, fiftyMs = kRate / 20 * 4;

    const ChirpTrace intact = traceChirp(leftChannel(whole));
    EXPECT_NEAR(intact.heardMs, 4000, 5);
    EXPECT_GT(intact.windows, 300);
    EXPECT_LT(intact.largestStepMs, 2);
    EXPECT_LT(intact.longestQuietMs, 1);
    EXPECT_NEAR(intact.startedAtMs, 0, 2);
    EXPECT_EQ(intact.jumps, 0);

    const ChirpTrace skipped = traceChirp(leftChannel(whole.left(middle) + whole.mid(middle + fiftyMs)));
    EXPECT_NEAR(skipped.largestStepMs, 50, 5);
    EXPECT_LT(skipped.longestQuietMs, 1);
    EXPECT_EQ(skipped.jumps, 1);

    const ChirpTrace gap = traceChirp(leftChannel(whole.left(middle) + QByteArray(fiftyMs, '\0') + whole.mid(middle)));
    EXPECT_NEAR(gap.longestQuietMs, 50, 2);  // the silence itself tells a gap
    EXPECT_EQ(gap.jumps, 1);                 // and the song's place falls behind over it
}

TEST(NoDropout, aSongPlaysWithoutSkipsWhileTheWindowIsBusy)
{
    testutil::PulseServer server;
    ASSERT_TRUE(server.running()) << "pulseaudio did not start";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QString error;
    ASSERT_TRUE(makeChirp(work.path(), &error)) << error.toStdString();
    testutil::TempIPod ipod;
    makeIPod(ipod, work.filePath(QStringLiteral("chirp.mp3")));
    if (HasFatalFailure())
        return;
    browsertest::ProgramOn program(ipod.root() + QStringLiteral("/Tarvex"));

    NoMixer mixer;
    std::unique_ptr<platform::IAudioBackend> audio;
    frmMain w;
    MainController controller(w);
    MediaPlayerHookup hookup(w, mixer);
    ASSERT_TRUE(w.beginITunesDBParse());
    startPlayback(hookup, audio, &w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.displayPlaylistSongs(0);
    ASSERT_EQ(browsertest::model(w)->rowCount(), 50000);
    browsertest::selectRows(w, {0});

    // The sink's sound, into a file, from before the song starts.
    QProcess parec;
    parec.setProcessEnvironment(server.environment());
    parec.setStandardOutputFile(work.filePath(QStringLiteral("heard.raw")));
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=nullsink.monitor"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                          QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(parec.waitForStarted(5000));
    QTest::qWait(300);

    w.listActivated();
    ASSERT_TRUE(audio) << "the player module did not load";
    QHeaderView *header = browsertest::detailsView(w)->header();
    QLineEdit *search = browsertest::searchBox(w, 0);
    // Busy until the song has played to its end; the bound only keeps a hung pipeline from
    // hanging the test.
    QElapsedTimer busiest;
    qint64 longestBlockMs = 0;
    int rounds = 0;
    const QDeadlineTimer bound(60000);
    bool started = false;
    while (!bound.hasExpired()) {
        started = started || audio->positionMs() > 1200;
        if (started && (audio->mode() != platform::AudioMode::Playing || audio->positionMs() >= 3950))
            break;
        busiest.start();
        header->sectionClicked(rounds % 4);  // a sort of 50,000 rows by another column
        QTest::keyClicks(search, QStringLiteral("lo"));
        search->clear();
        longestBlockMs = std::max(longestBlockMs, busiest.elapsed());
        ++rounds;
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(started);
    QTest::qWait(300);
    QTest::mouseClick(hookup.panel()->cmdStop(), Qt::LeftButton);
    ::kill(static_cast<pid_t>(parec.processId()), SIGTERM);
    ASSERT_TRUE(parec.waitForFinished(5000));

    const ChirpTrace heard = traceChirp(leftChannel(testutil::readFile(work.filePath(QStringLiteral("heard.raw")))));
    std::printf("busy rounds: %d, the longest held the event loop %lld ms; heard %.0f ms of the chirp from %.0f ms in, longest quiet "
                "%.1f ms (ending %.0f ms in), largest skip %.1f ms, %d jumps, over %d measurements\n",
                rounds, static_cast<long long>(longestBlockMs), heard.heardMs, heard.startedAtMs, heard.longestQuietMs,
                heard.longestQuietAtMs,
                heard.largestStepMs, heard.jumps, heard.windows);
    EXPECT_GE(rounds, 3) << "the event loop was not kept busy";
    // From 1.1 s to the end: 2.9 s of sound, none of it lost or skipped.
    EXPECT_NEAR(heard.startedAtMs, 1100, 50);
    EXPECT_GT(heard.heardMs, 2800);
    EXPECT_GT(heard.windows, 200);
    EXPECT_LE(heard.longestQuietMs, kTolerableMs);
    EXPECT_LE(heard.largestStepMs, kTolerableMs);
    volume::resetVolume();
}
