// What playback lacks, asked through the player module of the real GStreamer registry in a child
// process whose plug-in folder is the system's, an empty one, or the system's without a decoder or
// the sink, and of a player module that cannot load.
#include "platform/playermodule.h"
#include "tests/support/brokenplayermodule.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSystemPlugins = QStringLiteral("/usr/lib/x86_64-linux-gnu/gstreamer-1.0");

// A folder of links to GStreamer's plug-ins, all but those `leftOut` names.
void linkPluginsExcept(const QString &folder, const QStringList &leftOut)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QFileInfo &plugin : QDir(kSystemPlugins).entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
        if (!leftOut.contains(plugin.fileName())) {
            ASSERT_TRUE(QFile::link(plugin.filePath(), folder + QLatin1Char('/') + plugin.fileName()));
        }
    }
}

// `pluginFolder` empty: GStreamer's own plug-ins. A fresh registry each time, so none is reused.
// `module`: the player module to load instead of the built one. `format`: "mp3", "mp4", "wav" or "aiff".
QString missingWith(const QString &pluginFolder, const QString &work, const QString &module = QString(),
                    const QString &format = QStringLiteral("mp3"))
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    static int run = 0;
    env.insert(QStringLiteral("GST_REGISTRY_1_0"), work + QStringLiteral("/registry-%1.bin").arg(++run));
    if (!pluginFolder.isEmpty()) {
        env.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), pluginFolder);
        env.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), QString());
    }
    if (!module.isEmpty())
        env.insert(QStringLiteral("TARVEX_PLAYER_MODULE"), module);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TARVEX_PLAYBACK_PROBE), {format});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return QStringLiteral("<probe failed>");
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(PlayerModule, namesWhatGStreamerLacks)
{
    for (const char *plugin : {"libgstmpg123.so", "libgstpulseaudio.so", "libgstlibav.so", "libgstisomp4.so", "libgstwavparse.so"})
        ASSERT_TRUE(QFileInfo(kSystemPlugins + QLatin1Char('/') + QLatin1String(plugin)).exists())
            << plugin << " (plugins-good, libav) is part of the test machine";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const auto folder = [&](const char *name, const QStringList &leftOut) {
        const QString path = work.path() + QLatin1Char('/') + QLatin1String(name);
        linkPluginsExcept(path, leftOut);
        return path;
    };
    const QString empty = work.path() + QStringLiteral("/none");
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString withoutMp3 = folder("without-mp3", {QStringLiteral("libgstmpg123.so"), QStringLiteral("libgstlibav.so")});
    const QString withoutSink = folder("without-sink", {QStringLiteral("libgstpulseaudio.so")});
    const QString withoutLibav = folder("without-libav", {QStringLiteral("libgstlibav.so")});
    const QString withoutMp4 = folder("without-mp4", {QStringLiteral("libgstisomp4.so")});
    const QString withoutWav = folder("without-wav", {QStringLiteral("libgstwavparse.so")});
    // AIFF is read by FFmpeg's plug-in or, where installed, by the bad plug-ins' reader.
    const QString withoutAiff = folder("without-aiff", {QStringLiteral("libgstlibav.so"), QStringLiteral("libgstaiff.so")});

    const struct {
        QString plugins;
        const char *format;
        const char *named;
    } cases[] = {
        {QString(), "mp3", ""},
        {QString(), "mp4", ""},
        {empty, "mp3", "gstreamer1.0-plugins-base"},
        {withoutMp3, "mp3", "gstreamer1.0-plugins-good"},
        {withoutSink, "mp3", "gstreamer1.0-pulseaudio"},
        {withoutSink, "mp4", "gstreamer1.0-pulseaudio"},
        {withoutLibav, "mp3", ""},  // MP3 needs no FFmpeg
        {withoutLibav, "mp4", "gstreamer1.0-libav"},
        {withoutMp4, "mp4", "gstreamer1.0-plugins-good"},
        {QString(), "wav", ""},
        {QString(), "aiff", ""},
        {withoutWav, "wav", "gstreamer1.0-plugins-good"},
        {withoutWav, "mp3", ""},
        {withoutAiff, "aiff", "gstreamer1.0-libav"},
        {withoutAiff, "wav", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(missingWith(c.plugins, work.path(), QString(), QLatin1String(c.format)), QLatin1String(c.named))
            << c.plugins.toStdString() << " " << c.format;
}

TEST(PlayerModule, aModuleThatCannotLoadIsNamedByWhatItLacks)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QString error;
    const QString module = testutil::makePlayerModuleWithoutGStreamer(work.path(), &error);
    ASSERT_FALSE(module.isEmpty()) << error.toStdString();
    EXPECT_EQ(missingWith(QString(), work.path(), module), QStringLiteral("libgstreamer1.0-0"));
    EXPECT_EQ(missingWith(QString(), work.path(), work.path() + QStringLiteral("/libtarvex-player.so.gone")),
              QStringLiteral("libtarvex-player.so.gone"));
}

TEST(PlayerModule, aLoadErrorIsNamedByWhatItLacks)
{
    const QString module = QStringLiteral("libtarvex-player.so");
    const QString prefix = QStringLiteral("Cannot load library /x/lib/tarvex/libtarvex-player.so: (");
    const struct {
        const char *error;
        const char *named;
    } cases[] = {
        {"libgstreamer-1.0.so.0: cannot open shared object file: No such file or directory)", "libgstreamer1.0-0"},
        {"libgstbase-1.0.so.0: cannot open shared object file: No such file or directory)", "libgstreamer1.0-0"},
        {"libgstgl-1.0.so.0: cannot open shared object file: No such file or directory)", "libgstreamer-gl1.0-0"},
        {"libgstpbutils-1.0.so.0: cannot open shared object file: No such file or directory)",
         "libgstreamer-plugins-base1.0-0"},
        // Not one of GStreamer's: the file a user would look for.
        {"libglib-2.0.so.0: cannot open shared object file: No such file or directory)", "libglib-2.0.so.0"},
        {"/opt/gl/libgbm.so.1: cannot open shared object file: No such file or directory)", "libgbm.so.1"},
        // The module itself is missing, damaged or of another build: it is what is missing.
        {"/x/lib/tarvex/libtarvex-player.so: cannot open shared object file: No such file or directory)",
         "libtarvex-player.so"},
        {"/x/lib/tarvex/libtarvex-player.so: file too short)", "libtarvex-player.so"},
        {"/x/libQt6Core.so.6: version `Qt_6.9' not found)", "libtarvex-player.so"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::componentForLoadError(prefix + QString::fromLatin1(c.error), module), QString::fromLatin1(c.named))
            << c.error;
}
