#pragma once

#include <QString>

namespace testutil {

// Puts into `pluginFolder`/multimedia a copy of Qt's GStreamer media plug-in that needs
// GStreamer's GL library from a folder that does not exist: as on a PC that lacks
// libgstreamer-gl1.0-0, the plug-in is found but does not load. Returns false (with the reason in
// `error`) when the copy could not be made.
bool makeMediaPluginWithoutGStreamerGl(const QString &pluginFolder, QString *error);

}  // namespace testutil
