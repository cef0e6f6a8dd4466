#include "platform/multimedia/playbacksupport.h"

#include <QList>
#include <QMediaFormat>

#include <dlfcn.h>

namespace platform {

namespace {

bool gstreamerLoads()
{
    void *library = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

}  // namespace

QString missingPlaybackComponent()
{
    if (!gstreamerLoads())
        return QStringLiteral("libgstreamer1.0-0");
    const QList<QMediaFormat::AudioCodec> decoders = QMediaFormat().supportedAudioCodecs(QMediaFormat::Decode);
    if (decoders.contains(QMediaFormat::AudioCodec::MP3))
        return QString();
    if (decoders.isEmpty())
        return QStringLiteral("gstreamer1.0-plugins-base");
    return QStringLiteral("gstreamer1.0-plugins-good");
}

}  // namespace platform
