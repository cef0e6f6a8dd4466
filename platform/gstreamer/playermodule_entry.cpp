// The entry points of the player module, looked up by name when the program first plays a song.
// Only this module links GStreamer, so a program that never plays never loads it.
#include "platform/audioformat.h"
#include "platform/gstreamer/gstaudiobackend.h"
#include "platform/gstreamer/gstreamersupport.h"

#include <QString>

extern "C" {

// Sets `missing` to the package that playing songs of `format` needs and the system lacks, or
// empties it.
Q_DECL_EXPORT void tarvex_player_missing_component(int format, QString *missing)
{
    *missing = platform::missingGStreamerComponent(static_cast<platform::AudioFormat>(format));
}

// A new audio device, or null where GStreamer cannot start.
Q_DECL_EXPORT platform::IAudioBackend *tarvex_player_create()
{
    if (!platform::missingGStreamerComponent(platform::AudioFormat::Mp3).isEmpty())
        return nullptr;
    return new platform::GstAudioBackend();
}

}
