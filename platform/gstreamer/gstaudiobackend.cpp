#include "platform/gstreamer/gstaudiobackend.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <gst/gst.h>

#include <algorithm>

namespace platform {

namespace {

// playbin's "flags": audio only, so that no video or subtitle branch is ever built.
constexpr guint kPlayAudioOnly = 0x2;
// What we ask of the sound server's sink, in microseconds: the buffer, filled in small steps; the
// server may round both up. The first sound does not wait for the buffer to fill (decoding fills
// it in a few milliseconds), but a machine too busy to run the decoder's thread for a while is
// heard as a gap once the buffer runs dry: 100 ms did on a loaded two-core machine, 200 ms holds.
constexpr gint64 kSinkBufferUs = 200000;
constexpr gint64 kSinkLatencyUs = 10000;
// MP3 frames are 26 ms long and every one is a key unit, so a key-unit seek lands within one frame
// of the asked position without the decoding an accurate seek needs first.
constexpr auto kSeekFlags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT);

QString errorText(GError *error)
{
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    return text;
}

}  // namespace

GstAudioBackend::GstAudioBackend() = default;

GstAudioBackend::~GstAudioBackend()
{
    close();
}

void GstAudioBackend::open(const QString &path)
{
    close();
    m_lastError.clear();
    m_mode = AudioMode::Stopped;
    m_path = path;
    // A file that is not there is known at once; the decoder's verdict on the others comes later.
    if (!QFileInfo(path).isFile()) {
        m_lastError = QStringLiteral("No such file: %1").arg(path);
        return;
    }
    GError *error = nullptr;
    // A file:// URI escapes every character of the path that would mean something in a URI.
    gchar *uri = gst_filename_to_uri(QFile::encodeName(path).constData(), &error);
    if (!uri) {
        m_lastError = errorText(error);
        return;
    }
    GstElement *sink = gst_element_factory_make("pulsesink", nullptr);
    m_pipeline = gst_element_factory_make("playbin", nullptr);
    if (!m_pipeline || !sink) {
        g_free(uri);
        if (sink)
            gst_object_unref(sink);
        m_lastError = QStringLiteral("GStreamer lacks %1").arg(m_pipeline ? QStringLiteral("pulsesink") : QStringLiteral("playbin"));
        if (m_pipeline)
            gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        return;
    }
    g_object_set(sink, "buffer-time", kSinkBufferUs, "latency-time", kSinkLatencyUs, "client-name", "Tarvex", nullptr);
    g_object_set(m_pipeline, "uri", uri, "flags", kPlayAudioOnly, "audio-sink", sink, nullptr);
    g_free(uri);

    m_bus = gst_element_get_bus(m_pipeline);
    GPollFD busFd;
    gst_bus_get_pollfd(m_bus, &busFd);
    m_busNotifier = std::make_unique<QSocketNotifier>(busFd.fd, QSocketNotifier::Read);
    QObject::connect(m_busNotifier.get(), &QSocketNotifier::activated, m_busNotifier.get(), [this] { readBus(); });

    // Prerolls in the background: the file is found, typed and decoded up to its first buffer.
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        readBus();
        fail(QStringLiteral("Not a playable file: %1").arg(path));
    }
}

void GstAudioBackend::playFrom(qint64 positionMs)
{
    if (!m_pipeline || !m_lastError.isEmpty())
        return;  // nothing to play: the mode stays Stopped
    m_mode = AudioMode::Playing;
    m_wantPlaying = true;
    if (!m_prerolled && positionMs > 0) {
        // The pipeline takes a seek only once it has prerolled; it starts playing after the seek.
        m_pendingSeek = positionMs;
        m_seekTarget = positionMs;
        return;
    }
    m_pendingSeek = -1;
    if (positionMs > 0 || m_prerolled)
        seekTo(positionMs);
    setPlaying(true);
}

void GstAudioBackend::pause()
{
    if (m_mode != AudioMode::Playing)
        return;
    m_wantPlaying = false;
    setPlaying(false);
    m_mode = AudioMode::Paused;
}

void GstAudioBackend::resume()
{
    if (m_mode != AudioMode::Paused)
        return;
    m_wantPlaying = true;
    m_mode = AudioMode::Playing;
    if (m_pendingSeek < 0)
        setPlaying(true);
}

void GstAudioBackend::close()
{
    if (m_pipeline) {
        m_busNotifier.reset();
        // To NULL: the sink lets go of the sound server, the file is closed, every thread ends.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_bus_set_flushing(m_bus, TRUE);
        gst_object_unref(m_bus);
        gst_object_unref(m_pipeline);
        m_bus = nullptr;
        m_pipeline = nullptr;
    }
    m_mode = AudioMode::NotOpen;
    m_prerolled = false;
    m_wantPlaying = false;
    m_pendingSeek = -1;
    m_seekTarget = -1;
    m_lastPosition = 0;
}

qint64 GstAudioBackend::positionMs() const
{
    if (m_mode == AudioMode::NotOpen)
        return 0;
    if (m_seekTarget >= 0)
        return m_seekTarget;
    gint64 position = 0;
    // A position query is answered by the sink from its clock; it does not wait for the stream.
    if (m_pipeline && m_mode != AudioMode::Stopped && gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position))
        m_lastPosition = position / GST_MSECOND;
    return m_lastPosition;
}

void GstAudioBackend::readBus()
{
    // Never waits: what is not there yet comes with the notifier's next call.
    while (m_bus) {
        GstMessage *message = gst_bus_pop(m_bus);
        if (!message)
            break;
        handle(message);
        gst_message_unref(message);
    }
}

void GstAudioBackend::handle(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        // The pipeline has prerolled: after the open, or after a seek.
        if (GST_MESSAGE_SRC(message) != GST_OBJECT_CAST(m_pipeline))
            break;
        m_prerolled = true;
        if (m_pendingSeek >= 0) {
            const qint64 position = m_pendingSeek;
            m_pendingSeek = -1;
            seekTo(position);
            if (m_wantPlaying)
                setPlaying(true);
        } else {
            m_seekTarget = -1;
        }
        break;
    case GST_MESSAGE_EOS:
        if (m_mode == AudioMode::Playing || m_mode == AudioMode::Paused) {
            m_lastPosition = std::max(m_lastPosition, m_seekTarget);
            m_mode = AudioMode::Stopped;
        }
        m_pendingSeek = -1;
        m_seekTarget = -1;
        break;
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        fail(errorText(error));
        break;
    }
    default:
        break;
    }
}

void GstAudioBackend::seekTo(qint64 positionMs)
{
    m_seekTarget = positionMs;
    m_prerolled = false;  // a flushing seek prerolls again, and says so with ASYNC_DONE
    if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, kSeekFlags, positionMs * GST_MSECOND)) {
        m_seekTarget = -1;
        m_prerolled = true;
    }
}

void GstAudioBackend::setPlaying(bool playing)
{
    // Completes in the background where the sink has to preroll first; failures come on the bus.
    if (gst_element_set_state(m_pipeline, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        readBus();
}

void GstAudioBackend::fail(const QString &reason)
{
    if (m_mode == AudioMode::NotOpen)
        return;
    if (m_lastError.isEmpty())
        m_lastError = reason.isEmpty() ? QStringLiteral("Not a playable file: %1").arg(m_path) : reason;
    m_pendingSeek = -1;
    m_seekTarget = -1;
    m_mode = AudioMode::Stopped;
}

}  // namespace platform
