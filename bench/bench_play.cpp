// bench_play: the time from starting `tarvex-cli play` on a song to its first sound at a null
// sink's monitor, against gst-play-1.0 playing the same file the same way (from 1.1 s in), in the
// same run, alternately; then where tarvex-cli's time goes (its start and database read, making
// the audio device, opening and playing the song to its first sound). Also the cost of the player
// panel's one-second timer step while a song plays, in wall time and in this thread's CPU time.
// Runs its own PulseAudio server; a program to run by hand, not a test.
#include "bench/median.h"
#include "platform/playermodule.h"
#include "playback/clsMP3Player.h"
#include "playback/playerpanellogic.h"
#include "playback/songlistsource.h"
#include "database/clsITunesDB.h"
#include "shell/modMain.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tools/mp3maker/mp3maker.h"
#include "tools/pulseserver/pulseserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kHeard = 4000;  // a tone at half of full scale; the leading silence is exactly 0

// The song: 1.1 s of silence, then 3 s of a 440 Hz tone. A player that starts 1.1 s in is heard
// at once; one that does not is heard 1.1 s later.
bool makeSong(const QString &mp3)
{
    return mp3maker::writeTone(mp3, 3, 1.1);
}

// Milliseconds from the start of `program` to the first loud samples at the sink; -1 after 10 s.
double timeToSound(const testutil::PulseServer &server, const QString &program, const QStringList &arguments)
{
    testutil::SinkRecorder recorder(server);
    if (!recorder.started())
        return -1;
    // Let the recorder settle, and drop whatever it has heard so far.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        recorder.take();
    QProcess player;
    player.setProcessEnvironment(server.environment());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    player.start(program, arguments);
    double heardAt = -1;
    while (clock.elapsed() < 10000) {
        if (testutil::peak(recorder.take()) > kHeard) {
            heardAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
    if (!player.waitForFinished(3000)) {
        player.kill();
        player.waitForFinished(1000);
    }
    return heardAt;
}

// This thread's CPU time in microseconds.
double threadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Each timer step (the mode and position queries and the time label) while the song plays, with
// the event loop running between steps: its wall time and the CPU time this thread spent in it, in
// microseconds. A step whose wall time is far above its CPU time waited: for a lock, for the disk,
// or for the machine to run it.
struct StepTimes {
    std::vector<double> wall, cpu;
};

StepTimes timerSteps(const QString &root, platform::IAudioBackend &backend)
{
    setIPodRoot(root);
    clsITunesDB db(root);
    db.parseDBFile();
    clsMP3Player player(backend);
    FixedSongList song(db, {0});
    PlayerPanelLogic panel(player, song);
    panel.playSelectedSong();
    QDeadlineTimer started(5000);
    while (backend.positionMs() <= 1200 && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    StepTimes steps;
    for (int i = 0; i < 100 && panel.timerRunning(); ++i) {
        QElapsedTimer clock;
        const double cpuBefore = threadCpuMicroseconds();
        clock.start();
        panel.timerStep();
        steps.wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
        steps.cpu.push_back(threadCpuMicroseconds() - cpuBefore);
        QDeadlineTimer next(15);
        while (!next.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    panel.cmdStopClick();
    return steps;
}

// Where the time to first sound goes, in this process on the same audio device the program uses:
// making the device (the first one of a process starts GStreamer and connects to the sound server),
// and from opening the song and playing it from 1.1 s to its first loud samples at the sink.
struct Phases {
    double makeDevice = -1;
    std::vector<double> openToSound;
};

Phases phases(const testutil::PulseServer &server, const QString &file, int rounds,
              std::unique_ptr<platform::IAudioBackend> &backend)
{
    Phases result;
    QElapsedTimer clock;
    clock.start();
    // Loading the player module, and GStreamer with it, is part of making the first device.
    backend = platform::PlayerModule(QStringLiteral(TARVEX_PLAYER_MODULE)).createBackend();
    if (!backend)
        return result;
    result.makeDevice = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    for (int round = 0; round < rounds; ++round) {
        testutil::SinkRecorder recorder(server);
        QDeadlineTimer settle(300);
        while (!settle.hasExpired()) {
            recorder.take();
            QCoreApplication::processEvents();
        }
        clock.restart();
        backend->open(file);
        backend->playFrom(1100);
        double heardAt = -1;
        while (clock.elapsed() < 5000) {
            QCoreApplication::processEvents();
            if (testutil::peak(recorder.take()) > kHeard) {
                heardAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                break;
            }
        }
        backend->close();
        result.openToSound.push_back(heardAt);
    }
    return result;
}

// Milliseconds a process of `program` takes from its start to its end.
double runTime(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForFinished(10000);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args.at(at + 1).toInt());

    testutil::PulseServer server;
    if (!server.running()) {
        std::fprintf(stderr, "pulseaudio did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/iPod_Control/Music/F00"));
    const QString file = root + QStringLiteral("/iPod_Control/Music/F00/TONE.mp3");
    if (!makeSong(file)) {
        std::fprintf(stderr, "sox or lame failed\n");
        return 1;
    }
    gpodpeer::PeerDatabase peer;
    gpodpeer::PeerSong song;
    song.title = QStringLiteral("Tone");
    song.ipodPath = QStringLiteral(":iPod_Control:Music:F00:TONE.mp3");
    song.sizeBytes = static_cast<quint32>(QFile(file).size());
    song.lengthMs = 4100;
    peer.songs << song;
    QString error;
    if (!gpodpeer::writeDatabase(root, peer, {}, &error)) {
        std::fprintf(stderr, "libgpod: %s\n", qPrintable(error));
        return 1;
    }

    // A silent stream that keeps the null sink rendering in small steps: idle, it would wake only
    // every couple of seconds, and the first sound of a new stream would wait for it.
    QProcess keepAwake;
    keepAwake.setProcessEnvironment(server.environment());
    keepAwake.setStandardInputFile(QStringLiteral("/dev/zero"));
    keepAwake.start(QStringLiteral("pacat"), {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                              QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                              QStringLiteral("--latency-msec=10")});
    keepAwake.waitForStarted(5000);

    // One warm-up run of each, so the first round does not pay for GStreamer's plug-in registry.
    const QStringList tarvexArgs{QStringLiteral("--ipod"), root, QStringLiteral("play"), QStringLiteral("0")};
    const QStringList gstArgs{QStringLiteral("--no-interactive"), QStringLiteral("-q"), QStringLiteral("-s"),
                              QStringLiteral("1.1"), file};
    timeToSound(server, QStringLiteral(TARVEX_CLI), tarvexArgs);
    timeToSound(server, QStringLiteral("gst-play-1.0"), gstArgs);

    std::vector<double> tarvex, gst;
    for (int round = 1; round <= rounds; ++round) {
        const double t = timeToSound(server, QStringLiteral(TARVEX_CLI), tarvexArgs);
        const double g = timeToSound(server, QStringLiteral("gst-play-1.0"), gstArgs);
        std::printf("round %d: tarvex-cli play %.0f ms, gst-play-1.0 %.0f ms\n", round, t, g);
        if (t < 0 || g < 0) {
            std::fprintf(stderr, "no sound within 10 s\n");
            return 1;
        }
        tarvex.push_back(t);
        gst.push_back(g);
    }
    const double ratio = median(tarvex) / median(gst);
    std::printf("time to first sound, median of %d: tarvex-cli play %.0f ms, gst-play-1.0 %.0f ms, ratio %.2f "
                "(goal: at most 1.2)\n",
                rounds, median(tarvex), median(gst), ratio);

    // Where tarvex-cli's time goes. Its start and database read: the same command with an index
    // that the song list does not have ends right after them.
    std::vector<double> startAndRead;
    for (int round = 0; round < rounds; ++round)
        startAndRead.push_back(runTime(QStringLiteral(TARVEX_CLI), {QStringLiteral("--ipod"), root, QStringLiteral("play"),
                                                                   QStringLiteral("99")}));
    std::unique_ptr<platform::IAudioBackend> backend;
    const Phases inProcess = phases(server, file, rounds, backend);
    std::printf("where the time goes: process start and database read %.0f ms (median), making the audio device "
                "%.0f ms (once per process), open and play from 1.1 s to first sound %.0f ms (median of %d)\n",
                median(startAndRead), inProcess.makeDevice, median(inProcess.openToSound), rounds);
    // What a double-click in the window costs once the module is loaded: the open and play alone.
    std::printf("with the player module loaded (the window's double-click): %.0f ms to first sound, %.2f times "
                "gst-play-1.0's whole process (goal: at most 1.0)\n",
                median(inProcess.openToSound), median(inProcess.openToSound) / median(gst));

    ::kill(static_cast<pid_t>(keepAwake.processId()), SIGTERM);
    keepAwake.waitForFinished(3000);

    if (!backend) {
        std::fprintf(stderr, "the player module did not load: %s\n", qPrintable(platform::missingPlaybackComponent()));
        return 1;
    }
    const StepTimes steps = timerSteps(root, *backend);
    if (steps.wall.empty()) {
        std::fprintf(stderr, "the song did not play in-process\n");
        return 1;
    }
    const auto slowest = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    const size_t slowestAt = static_cast<size_t>(std::max_element(steps.wall.begin(), steps.wall.end()) - steps.wall.begin());
    std::printf("timer step while playing, %zu steps: wall time median %.1f us, slowest %.1f us (its CPU time %.1f us); "
                "CPU time median %.1f us, largest %.1f us (goal: below 1000 us)\n",
                steps.wall.size(), median(steps.wall), slowest(steps.wall), steps.cpu[slowestAt], median(steps.cpu),
                slowest(steps.cpu));
    return 0;
}
