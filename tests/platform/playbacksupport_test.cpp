// What playback lacks, asked of the real GStreamer registry in a child process whose plug-in
// folder is the system's, an empty one, or the system's without the MP3 decoder.
#include "tests/support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSystemPlugins = QStringLiteral("/usr/lib/x86_64-linux-gnu/gstreamer-1.0");

// `pluginFolder` empty: GStreamer's own plug-ins. A fresh registry each time, so none is reused.
QString missingWith(const QString &pluginFolder, const QString &work)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    static int run = 0;
    env.insert(QStringLiteral("GST_REGISTRY_1_0"), work + QStringLiteral("/registry-%1.bin").arg(++run));
    if (!pluginFolder.isEmpty()) {
        env.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), pluginFolder);
        env.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), QString());
    }
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TARVEX_PLAYBACK_PROBE), QStringList());
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return QStringLiteral("<probe failed>");
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(PlaybackSupport, namesWhatGStreamerLacks)
{
    ASSERT_TRUE(QFileInfo(kSystemPlugins + QStringLiteral("/libgstmpg123.so")).exists())
        << "the MP3 decoder (gstreamer1.0-plugins-good) is part of the test machine";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString empty = work.path() + QStringLiteral("/none");
    const QString withoutMp3 = work.path() + QStringLiteral("/without-mp3");
    ASSERT_TRUE(QDir().mkpath(empty) && QDir().mkpath(withoutMp3));
    for (const QFileInfo &plugin : QDir(kSystemPlugins).entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
        if (plugin.fileName() != QLatin1String("libgstmpg123.so")) {
            ASSERT_TRUE(QFile::link(plugin.filePath(), withoutMp3 + QLatin1Char('/') + plugin.fileName()));
        }
    }

    EXPECT_EQ(missingWith(QString(), work.path()), QString());
    EXPECT_EQ(missingWith(empty, work.path()), QStringLiteral("gstreamer1.0-plugins-base"));
    EXPECT_EQ(missingWith(withoutMp3, work.path()), QStringLiteral("gstreamer1.0-plugins-good"));
}
