// tarvex-cli play, run as a process that plays through a sound server of the test's own.
#include "tests/playback/playbackfixture.h"
#include "tests/support/brokenmediaplugin.h"
#include "tools/pulseserver/pulseserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CliPlay, playsTheSongsInTurnAndPassesOverAMissingOne)
{
    testutil::PulseServer server;
    ASSERT_TRUE(server.running());
    playbacktest::PlaybackIPod ipod(3, playbacktest::toneMp3(2.5));
    ASSERT_TRUE(QFile::remove(ipod.songFile(1)));
    testutil::SinkRecorder recorder(server);

    QProcess cli;
    cli.setProcessEnvironment(server.environment());
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(TARVEX_CLI_PATH), {QStringLiteral("--ipod"), ipod.root(), QStringLiteral("play"),
                                                QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")});
    int heard = 0;
    while (cli.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        cli.waitForFinished(100);
        heard = std::max(heard, testutil::peak(recorder.take()));
    }
    ASSERT_EQ(cli.state(), QProcess::NotRunning) << "still playing after 30 s";
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();  // one song could not be played
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList songLines = lines.filter(QStringLiteral("\tSong "));
    EXPECT_EQ(songLines, (QStringList{"2\tSong 2\tArtist 2\tAlbum 2\t00:01:42", "1\tSong 1\tArtist 1\tAlbum 1\t00:01:41",
                                      "0\tSong 0\tArtist 0\tAlbum 0\t00:01:40"}))
        << out.toStdString();
    // Each song's line is followed by its own times only, which begin past 0:00 (the song starts
    // 1.1 s in); the missing song has none.
    const auto timeAfter = [&](const QString &songLine) {
        const qsizetype at = lines.indexOf(songLine);
        return at >= 0 && at + 1 < lines.size() ? lines.at(at + 1) : QString();
    };
    for (const QString &played : {songLines.value(0), songLines.value(2)}) {
        const QString time = timeAfter(played);
        EXPECT_TRUE(time == "[0:01]" || time == "[0:02]") << out.toStdString();
    }
    EXPECT_EQ(timeAfter(songLines.value(1)), songLines.value(2)) << out.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("Song 1 could not be played"))) << err.toStdString();
    EXPECT_GT(heard, 4000);
}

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

// Where Qt's media back end cannot load, the command says what the system lacks and fails; it does
// not come down with Qt's abort.
TEST(CliPlay, aMediaBackEndThatCannotLoadIsReported)
{
    playbacktest::PlaybackIPod ipod(1);
    QTemporaryDir plugins;
    ASSERT_TRUE(plugins.isValid());
    QString error;
    ASSERT_TRUE(testutil::makeMediaPluginWithoutGStreamerGl(plugins.path(), &error)) << error.toStdString();
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), plugins.path());
    env.remove(QStringLiteral("QT_MEDIA_BACKEND"));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(TARVEX_CLI_PATH), {QStringLiteral("--ipod"), ipod.root(), QStringLiteral("play"), QStringLiteral("0")});
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardError()),
              QStringLiteral("Songs cannot be played on this system: libgstreamer-gl1.0-0 is missing.\n"));
}
