#pragma once

#include <QString>

namespace platform {

// Qt Multimedia's back end that plays our songs: the one the environment names in
// QT_MEDIA_BACKEND, else GStreamer (Qt's other back end, ffmpeg, brings the program down where no
// sound device exists). Sets QT_MEDIA_BACKEND accordingly, so that Qt loads the same one.
QString chooseMediaBackend();

// What keeps Qt Multimedia's back end from loading, named as a user looks for it; empty when it
// loads. Qt gives up on the whole program when an audio device is made without a back end, so
// this is asked before the first one is made. A library that the back end's plug-in needs and the
// system lacks is named by its Debian package where it is one of GStreamer's (other distributions
// name them alike), else by its file name; a plug-in that is not there at all by its file name.
QString missingMediaBackend();

// The name for the failure of loading the back end's plug-in `pluginFile`, from the loader's
// error text: the missing library's package or file name, else the plug-in's file name.
QString componentForLoadError(const QString &error, const QString &pluginFile);

// What MP3 playback needs from the system and is missing there, named as a user looks for it (the
// Debian package, which other distributions name alike): "libgstreamer1.0-0" when GStreamer
// itself cannot be loaded, what missingMediaBackend() names when Qt's back end cannot load,
// "gstreamer1.0-plugins-base" when GStreamer has no decoders at all, "gstreamer1.0-plugins-good"
// when it lacks the MP3 decoder. Empty when playback can work. The decoders are looked up in
// GStreamer's own plug-in registry, as Qt Multimedia's back end reads it.
QString missingPlaybackComponent();

}  // namespace platform
