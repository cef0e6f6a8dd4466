// tarvex-cli play, run as a process that plays through a sound server of the test's own.
#include "tests/playback/playbackfixture.h"
#include "tests/support/brokenplayermodule.h"
#include "tools/pulseserver/pulseserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Song 1's file is removed, then the command plays songs 2, 1 and 0 in that order, so the missing
// song sits between two that play.
TEST(CliPlay, playsTheSongsInTurnAndPassesOverAMissingOne)
{
    testutil::PulseServer server;
    ASSERT_TRUE(server.running());
    playbacktest::PlaybackIPod ipod(3, playbacktest::toneMp3(2.5));
    // Asserting the removal makes sure song 1 really is missing before the command runs.
    ASSERT_TRUE(QFile::remove(ipod.songFile(1)));
    // The recorder starts before the command does, so the sound of the first song is captured.
    testutil::SinkRecorder recorder(server);

    QProcess cli;
    // The child's environment comes from the test's own server, so its sound goes to that server
    // and the recorder can hear it.
    cli.setProcessEnvironment(server.environment());
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(TARVEX_CLI_PATH), {QStringLiteral("--ipod"), ipod.root(), QStringLiteral("play"),
                                                QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")});
    int heard = 0;
    // The process is polled in 100 ms steps rather than waited on once, so the recorder is drained
    // while songs play; `heard` keeps the loudest peak of any chunk. The loop gives up after 30 s.
    while (cli.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        cli.waitForFinished(100);
        heard = std::max(heard, testutil::peak(recorder.take()));
    }
    ASSERT_EQ(cli.state(), QProcess::NotRunning) << "still playing after 30 s";
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Exit code 1 is expected because one of the three songs could not be played; stderr is
    // printed if the code differs.
    EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();  // one song could not be played
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only lines containing a tab followed by "Song " are kept: the song lines, which are
    // tab-separated index, title, artist, album and length. The time lines such as "[0:01]" do not
    // contain that text.
    const QStringList songLines = lines.filter(QStringLiteral("\tSong "));
    // The order follows the command's arguments, not the iPod's order, and the missing song still
    // has its line.
    EXPECT_EQ(songLines, (QStringList{"2\tSong 2\tArtist 2\tAlbum 2\t00:01:42", "1\tSong 1\tArtist 1\tAlbum 1\t00:01:41",
                                      "0\tSong 0\tArtist 0\tAlbum 0\t00:01:40"}))
        << out.toStdString();
    // Each song's line is followed by its own times only, which begin past 0:00 (the song starts
    // 1.1 s in); the missing song has none.
    const auto timeAfter = [&](const QString &songLine) {
        // `indexOf` finds the first matching line. An absent song line, or one at the end, gives
        // an empty string, so the expectation below fails instead of reading past the list.
        const qsizetype at = lines.indexOf(songLine);
        return at >= 0 && at + 1 < lines.size() ? lines.at(at + 1) : QString();
    };
    // `value` returns an empty string when fewer than three song lines were found, so a short list
    // makes the check fail rather than index out of range.
    for (const QString &played : {songLines.value(0), songLines.value(2)}) {
        const QString time = timeAfter(played);
        EXPECT_TRUE(time == "[0:01]" || time == "[0:02]") << out.toStdString();
    }
    // For the missing song, the line right after its own is song 0's line, so no time line appears
    // between them.
    EXPECT_EQ(timeAfter(songLines.value(1)), songLines.value(2)) << out.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("Song 1 could not be played"))) << err.toStdString();
    // A peak above 4000 shows that sound reached the sink. The decoder tests use the same bound
    // for tones at half of full scale.
    EXPECT_GT(heard, 4000);
}

// Each run must exit with code 2: "play" with no song, index 2 on a two-song iPod whose indexes
// are 0 and 1, and the non-number "x".
TEST(CliPlay, usageErrors)
{
    playbacktest::PlaybackIPod ipod(2);
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("2")}, QStringList{QStringLiteral("x")}}) {
        QProcess cli;
        cli.start(QStringLiteral(TARVEX_CLI_PATH), QStringList{QStringLiteral("--ipod"), ipod.root(), QStringLiteral("play")} + args);
        ASSERT_TRUE(cli.waitForFinished(10000));
        EXPECT_EQ(cli.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

// This fixed folder is where the plug-ins are taken from. If it does not exist, the list is empty
// and the new folder holds no links.
const QString kSystemPlugins = QStringLiteral("/usr/lib/x86_64-linux-gnu/gstreamer-1.0");

// A folder of links to GStreamer's plug-ins, all but those `left out` names.
bool linkPluginsExcept(const QString &folder, const QStringList &leftOut)
{
    // `mkpath` also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return false;
    for (const QFileInfo &plugin : QDir(kSystemPlugins).entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
        // `QFile::link` does not overwrite an existing link, so filling the same folder twice
        // returns false.
        if (!leftOut.contains(plugin.fileName()) && !QFile::link(plugin.filePath(), folder + QLatin1Char('/') + plugin.fileName()))
            return false;
    }
    return true;
}

}  // namespace

// Where the player module cannot load, or GStreamer lacks the MP3 decoder or the sound server's
// sink, or FFmpeg's plug-in for an AAC song among those named, the command names the package to
// install and fails; the commands that do not play work.
TEST(CliPlay, whatPlaybackLacksIsNamedByItsPackage)
{
    // The iPod starts with one song, index 0. The "add" below makes the AAC song index 1, so
    // "info" later reports two songs.
    playbacktest::PlaybackIPod ipod(1);
    // Song 1: an AAC song, added as a user adds one.
    QProcess add;
    add.start(QStringLiteral(TARVEX_CLI_PATH), {QStringLiteral("--ipod"), ipod.root(), QStringLiteral("add"),
                                                QStringLiteral(TARVEX_MUSIC_DIR "/aac.m4a")});
    ASSERT_TRUE(add.waitForFinished(60000));
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QString error;
    const QString brokenModule = testutil::makePlayerModuleWithoutGStreamer(work.path(), &error);
    ASSERT_FALSE(brokenModule.isEmpty()) << error.toStdString();
    const QString withoutMp3 = work.path() + QStringLiteral("/without-mp3");
    const QString withoutSink = work.path() + QStringLiteral("/without-sink");
    const QString withoutLibav = work.path() + QStringLiteral("/without-libav");
    // Both mpg123 and libav are left out, as either one can decode MP3.
    ASSERT_TRUE(linkPluginsExcept(withoutMp3, {QStringLiteral("libgstmpg123.so"), QStringLiteral("libgstlibav.so")}));
    ASSERT_TRUE(linkPluginsExcept(withoutSink, {QStringLiteral("libgstpulseaudio.so")}));
    ASSERT_TRUE(linkPluginsExcept(withoutLibav, {QStringLiteral("libgstlibav.so")}));

    // Each case plays song 0 by default. Only the libav case also names song 1, the AAC song,
    // because the MP3 song needs no libav.
    const struct {
        QString module;   // empty: the built one
        QString plugins;  // empty: GStreamer's own
        QString named;
        QStringList songs = {QStringLiteral("0")};
    } cases[] = {
        {brokenModule, QString(), QStringLiteral("libgstreamer1.0-0")},
        {QString(), withoutMp3, QStringLiteral("gstreamer1.0-plugins-good")},
        {QString(), withoutSink, QStringLiteral("gstreamer1.0-pulseaudio")},
        {QString(), withoutLibav, QStringLiteral("gstreamer1.0-libav"), {QStringLiteral("0"), QStringLiteral("1")}},
    };
    int run = 0;
    for (const auto &c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!c.module.isEmpty())
            env.insert(QStringLiteral("TARVEX_PLAYER_MODULE"), c.module);
        if (!c.plugins.isEmpty()) {
            // The system plug-in path is replaced and the user path is cleared, so GStreamer finds
            // only the linked plug-ins.
            env.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), c.plugins);
            env.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), QString());
        }
        // A registry of its own, so that no other run's is reused.
        env.insert(QStringLiteral("GST_REGISTRY_1_0"), work.path() + QStringLiteral("/registry-%1.bin").arg(++run));
        const auto runCli = [&](const QStringList &args) {
            // The process is held by a `unique_ptr` because a `QProcess` cannot be copied out of
            // the lambda.
            auto cli = std::make_unique<QProcess>();
            cli->setProcessEnvironment(env);
            cli->start(QStringLiteral(TARVEX_CLI_PATH), QStringList{QStringLiteral("--ipod"), ipod.root()} + args);
            EXPECT_TRUE(cli->waitForFinished(60000));
            return cli;
        };
        // Playing must fail with code 1 and the exact message naming the package, and print
        // nothing to stdout.
        const auto play = runCli(QStringList{QStringLiteral("play")} + c.songs);
        EXPECT_EQ(play->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(play->exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(play->readAllStandardError()),
                  QStringLiteral("Songs cannot be played on this system: %1 is missing.\n").arg(c.named));
        EXPECT_TRUE(play->readAllStandardOutput().isEmpty());
        // Under the same broken environment, "info", which plays nothing, must still work.
        const auto info = runCli({QStringLiteral("info")});
        EXPECT_EQ(info->exitCode(), 0) << c.named.toStdString();
        EXPECT_TRUE(info->readAllStandardOutput().contains("songs: 2")) << c.named.toStdString();
    }
}
