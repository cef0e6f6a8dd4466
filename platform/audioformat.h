#pragma once

#include <QString>

namespace platform {

// The kinds of song file the player decodes; each needs its own parts of the system.
// Mp4 stands for the iPod's MP4 audio files (.m4a and the like), which hold AAC or Apple Lossless;
// Wav and Aiff for uncompressed songs in those containers.
enum class AudioFormat { Mp3 = 0, Mp4 = 1, Wav = 2, Aiff = 3 };

// The format of the song file at `path`, by its extension; anything else counts as MP3.
AudioFormat audioFormatOfFile(const QString &path);

}  // namespace platform
