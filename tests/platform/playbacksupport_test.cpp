// What playback lacks, asked of the real GStreamer registry in a child process whose plug-in
// folder is the system's, an empty one, or the system's without the MP3 decoder, and of Qt's media
// back end where it cannot load.
#include "platform/multimedia/playbacksupport.h"
#include "tests/support/brokenmediaplugin.h"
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
// `qtPlugins`: a folder Qt looks into for plug-ins before its own.
QString missingWith(const QString &pluginFolder, const QString &work, const QString &qtPlugins = QString())
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    static int run = 0;
    env.insert(QStringLiteral("GST_REGISTRY_1_0"), work + QStringLiteral("/registry-%1.bin").arg(++run));
    if (!pluginFolder.isEmpty()) {
        env.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), pluginFolder);
        env.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), QString());
    }
    if (!qtPlugins.isEmpty())
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), qtPlugins);
    env.remove(QStringLiteral("QT_MEDIA_BACKEND"));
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
    // Every plug-in but the MP3 decoders: mpg123's, and libav's where gstreamer1.0-libav is installed.
    const QStringList mp3Decoders{QStringLiteral("libgstmpg123.so"), QStringLiteral("libgstlibav.so")};
    for (const QFileInfo &plugin : QDir(kSystemPlugins).entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
        if (!mp3Decoders.contains(plugin.fileName())) {
            ASSERT_TRUE(QFile::link(plugin.filePath(), withoutMp3 + QLatin1Char('/') + plugin.fileName()));
        }
    }

    EXPECT_EQ(missingWith(QString(), work.path()), QString());
    EXPECT_EQ(missingWith(empty, work.path()), QStringLiteral("gstreamer1.0-plugins-base"));
    EXPECT_EQ(missingWith(withoutMp3, work.path()), QStringLiteral("gstreamer1.0-plugins-good"));
}

// Qt gives up on the whole program when its media back end does not load; asked first, the check
// names the library the back end's plug-in lacks (the probe lives to print it).
TEST(PlaybackSupport, namesWhatKeepsQtsMediaBackEndFromLoading)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString plugins = work.path() + QStringLiteral("/qt-plugins");
    QString error;
    ASSERT_TRUE(testutil::makeMediaPluginWithoutGStreamerGl(plugins, &error)) << error.toStdString();
    EXPECT_EQ(missingWith(QString(), work.path(), plugins), QStringLiteral("libgstreamer-gl1.0-0"));
}

TEST(PlaybackSupport, aBackEndThatDoesNotLoadIsNamedByWhatItLacks)
{
    const QString plugin = QStringLiteral("libgstreamermediaplugin.so");
    const QString prefix = QStringLiteral("Cannot load library /x/plugins/multimedia/libgstreamermediaplugin.so: (");
    const struct {
        const char *error;
        const char *named;
    } cases[] = {
        {"libgstreamer-1.0.so.0: cannot open shared object file: No such file or directory)", "libgstreamer1.0-0"},
        {"libgstbase-1.0.so.0: cannot open shared object file: No such file or directory)", "libgstreamer1.0-0"},
        {"libgstgl-1.0.so.0: cannot open shared object file: No such file or directory)", "libgstreamer-gl1.0-0"},
        {"libgstpbutils-1.0.so.0: cannot open shared object file: No such file or directory)",
         "libgstreamer-plugins-base1.0-0"},
        {"libgstapp-1.0.so.0: cannot open shared object file: No such file or directory)",
         "libgstreamer-plugins-base1.0-0"},
        // Not one of GStreamer's: the file a user would look for.
        {"libEGL.so.1: cannot open shared object file: No such file or directory)", "libEGL.so.1"},
        {"/opt/gl/libgbm.so.1: cannot open shared object file: No such file or directory)", "libgbm.so.1"},
        // The plug-in itself is damaged or of another Qt: it is what is missing.
        {"/x/plugins/multimedia/libgstreamermediaplugin.so: file too short)", "libgstreamermediaplugin.so"},
        {"/x/libQt6Multimedia.so.6: version `Qt_6.9' not found)", "libgstreamermediaplugin.so"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::componentForLoadError(prefix + QString::fromLatin1(c.error), plugin), QString::fromLatin1(c.named))
            << c.error;
}
