/*
 * Finds the first piece GStreamer lacks for playing a given audio format by asking its plug-in
 * registry in a fixed order: the library itself, playbin with audio conversion and resampling, the
 * sound server's sink, then the format's demuxer or parser and its decoder. hasElement checks that
 * a factory of a given name is registered, and hasDecoderFor checks that some audio decoder
 * accepts given caps. The first gap found decides the package name returned, and the checks after
 * it are skipped.
 */
#include "platform/gstreamer/gstreamersupport.h"

#include <gst/gst.h>

namespace platform {

namespace {

bool hasElement(const char *name)
{
    // The lookup returns a new reference, which is released at once because only whether the
    // factory exists matters.
    GstElementFactory *factory = gst_element_factory_find(name);
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

// Whether some audio decoder that playbin would choose takes a stream of these caps.
bool hasDecoderFor(const char *capsText)
{
    GstCaps *caps = gst_caps_from_string(capsText);
    // Only audio decoders of marginal rank or higher are listed, so lower-ranked ones do not count
    // as available.
    GList *decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
    // Keeps the decoders whose sink pad templates can take these caps; FALSE asks for an overlap
    // with the caps, not a subset of them.
    GList *fitting = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    const bool found = fitting != nullptr;
    gst_plugin_feature_list_free(fitting);
    gst_plugin_feature_list_free(decoders);
    gst_caps_unref(caps);
    return found;
}

}  // namespace

QString missingGStreamerComponent(AudioFormat format)
{
    // Initialised by the static's first use only, so a failure is kept and every later call
    // returns the same package without trying again.
    static const bool started = gst_init_check(nullptr, nullptr, nullptr);
    if (!started)
        return QStringLiteral("libgstreamer1.0-0");
    if (!hasElement("playbin") || !hasElement("audioconvert") || !hasElement("audioresample"))
        return QStringLiteral("gstreamer1.0-plugins-base");
    if (!hasElement("pulsesink"))
        return QStringLiteral("gstreamer1.0-pulseaudio");
    switch (format) {
    case AudioFormat::Mp3:
        // MP3 needs both the parser and a decoder for MPEG-1 layer 3; either one missing names the
        // same package.
        if (!hasElement("mpegaudioparse") || !hasDecoderFor("audio/mpeg, mpegversion=(int)1, layer=(int)3"))
            return QStringLiteral("gstreamer1.0-plugins-good");
        break;
    case AudioFormat::Mp4:
        if (!hasElement("qtdemux"))
            return QStringLiteral("gstreamer1.0-plugins-good");
        // Both raw-format AAC and ALAC need a decoder, because the demuxer alone plays neither.
        if (!hasDecoderFor("audio/mpeg, mpegversion=(int)4, stream-format=(string)raw") || !hasDecoderFor("audio/x-alac"))
            return QStringLiteral("gstreamer1.0-libav");
        break;
    case AudioFormat::Wav:
        if (!hasElement("wavparse"))
            return QStringLiteral("gstreamer1.0-plugins-good");
        break;
    case AudioFormat::Aiff:
        // Debian's good plug-ins have no AIFF reader: FFmpeg's (libav) or the bad plug-ins' reads it.
        if (!hasElement("avdemux_aiff") && !hasElement("aiffparse"))
            return QStringLiteral("gstreamer1.0-libav");
        break;
    }
    // Empty: nothing found missing.
    return QString();
}

}  // namespace platform
