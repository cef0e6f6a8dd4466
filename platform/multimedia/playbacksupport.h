#pragma once

#include <QString>

namespace platform {

// What MP3 playback needs from the system and is missing there, named as a user looks for it (the
// Debian package, which other distributions name alike): "libgstreamer1.0-0" when GStreamer
// itself cannot be loaded, "gstreamer1.0-plugins-base" when it has no decoders at all,
// "gstreamer1.0-plugins-good" when it lacks the MP3 decoder. Empty when playback can work.
// The answer comes from GStreamer's own plug-in registry, as Qt Multimedia's back end reads it.
QString missingPlaybackComponent();

}  // namespace platform
