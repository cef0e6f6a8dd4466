#pragma once

#include "platform/audioformat.h"

#include <QString>

namespace platform {

// What playing songs of `format` needs from GStreamer and the system lacks, named by the Debian
// package that holds it (other distributions name theirs alike); empty when nothing is missing.
// Starts GStreamer on first use and asks its plug-in registry:
//   "libgstreamer1.0-0"           GStreamer does not start;
//   "gstreamer1.0-plugins-base"   no playbin, or no audio conversion;
//   "gstreamer1.0-pulseaudio"     no sink for the sound server;
//   "gstreamer1.0-plugins-good"   no MP3 parser or decoder; for MP4 files, no MP4 demuxer;
//   "gstreamer1.0-libav"          for MP4 files, no AAC or Apple Lossless decoder.
QString missingGStreamerComponent(AudioFormat format);

}  // namespace platform
