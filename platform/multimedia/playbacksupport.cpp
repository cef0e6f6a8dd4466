/*
 * Finds what keeps MP3 playback from working before any Qt audio device is made. It checks, in
 * order, that GStreamer's core library opens, that Qt Multimedia's back-end plug-in loads, and
 * that the decoders Qt reports include MP3. A plug-in that fails to load is named by
 * componentForLoadError, which takes the missing library from the loader's text and maps
 * GStreamer's libraries to packages through packageOfLibrary.
 */
#include "platform/multimedia/playbacksupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMediaFormat>
#include <QPluginLoader>
#include <QRegularExpression>

#include <dlfcn.h>

namespace platform {

namespace {

bool gstreamerLoads()
{
    // RTLD_LOCAL keeps the library's symbols out of the global namespace. The handle is closed at
    // once, since only whether the library can be found and linked matters.
    void *library = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

// GStreamer's libraries by the Debian package that holds them; the rest are named by file.
QString packageOfLibrary(const QString &file)
{
    // Captures the stem after "lib": "libgstgl-1.0.so.0" gives "gstgl". A name not of this form is
    // returned unchanged.
    static const QRegularExpression gstLibrary(QStringLiteral("^lib(gst[a-z0-9]+)-1\\.0\\.so"));
    const QRegularExpressionMatch match = gstLibrary.match(file);
    if (!match.hasMatch())
        return file;
    const QString library = match.captured(1);
    static const QStringList core{QStringLiteral("gstreamer"), QStringLiteral("gstbase"), QStringLiteral("gstcheck"),
                                  QStringLiteral("gstcontroller"), QStringLiteral("gstnet")};
    if (core.contains(library))
        return QStringLiteral("libgstreamer1.0-0");
    if (library == QLatin1String("gstgl"))
        return QStringLiteral("libgstreamer-gl1.0-0");
    // Every other gst library, such as gstaudio or gstpbutils, is taken to come from the
    // plugins-base package.
    return QStringLiteral("libgstreamer-plugins-base1.0-0");
}

bool hasKey(const QPluginLoader &plugin, const QString &backend)
{
    // Reads the plug-in's JSON metadata without loading it. A plug-in with no Keys array gives an
    // empty list and never matches.
    const QJsonArray keys = plugin.metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
    for (const QJsonValue &key : keys)
        if (key.toString().compare(backend, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

QString chooseMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    return qEnvironmentVariable("QT_MEDIA_BACKEND");
}

QString componentForLoadError(const QString &error, const QString &pluginFile)
{
    // "Cannot load library …plugin.so: (libgstgl-1.0.so.0: cannot open shared object file: …)"
    static const QRegularExpression missingLibrary(QStringLiteral("([^\\s():]+): cannot open shared object file"));
    const QRegularExpressionMatch match = missingLibrary.match(error);
    if (match.hasMatch()) {
        const QString library = QFileInfo(match.captured(1)).fileName();
        // A library equal to the plug-in itself means the plug-in file could not be opened, so the
        // plug-in's own name is returned.
        if (library != pluginFile)
            return packageOfLibrary(library);
    }
    return pluginFile;
}

QString missingMediaBackend()
{
    const QString backend = chooseMediaBackend();
    // Qt looks through its plug-in folders in this order and takes the first plug-in of that name.
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        const QDir plugins(folder + QStringLiteral("/multimedia"));
        for (const QFileInfo &file : plugins.entryInfoList(QDir::Files, QDir::Name)) {
            QPluginLoader plugin(file.absoluteFilePath());
            if (!hasKey(plugin, backend))
                continue;
            // Loaded now, it stays loaded for Qt, which would load it next anyway.
            if (plugin.load())
                return QString();
            return componentForLoadError(plugin.errorString(), file.fileName());
        }
    }
    // No plug-in in any folder carries the back end's key: "gstreamer" gives
    // "libgstreamermediaplugin.so".
    return QStringLiteral("lib%1mediaplugin.so").arg(backend);
}

QString missingPlaybackComponent()
{
    if (!gstreamerLoads())
        return QStringLiteral("libgstreamer1.0-0");
    if (const QString backend = missingMediaBackend(); !backend.isEmpty())
        return backend;
    // Each check needs the one before it to succeed: the plug-in needs libgstreamer, and the
    // codecs come from the loaded back end.
    const QList<QMediaFormat::AudioCodec> decoders = QMediaFormat().supportedAudioCodecs(QMediaFormat::Decode);
    if (decoders.contains(QMediaFormat::AudioCodec::MP3))
        return QString();
    if (decoders.isEmpty())
        return QStringLiteral("gstreamer1.0-plugins-base");
    return QStringLiteral("gstreamer1.0-plugins-good");
}

}  // namespace platform
