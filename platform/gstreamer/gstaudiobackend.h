#pragma once

#include "platform/audiobackend.h"

#include <memory>

class QSocketNotifier;
struct _GstElement;
struct _GstBus;
struct _GstMessage;

namespace platform {

// The audio device over GStreamer: a playbin that decodes the song and plays it through the sound
// server's sink (pulsesink, which PipeWire serves as well). GStreamer decodes and plays on threads
// of its own, so a busy event loop never starves the sound; the loop only carries the pipeline's
// reports (preroll done, end of song, errors), read from its bus without blocking whenever the bus
// signals one. Needs a running Qt event loop in the thread that made it.
class GstAudioBackend : public IAudioBackend {
public:
    GstAudioBackend();
    ~GstAudioBackend() override;

    void open(const QString &path) override;
    void playFrom(qint64 positionMs) override;
    void pause() override;
    void resume() override;
    void close() override;
    AudioMode mode() const override { return m_mode; }
    qint64 positionMs() const override;
    QString lastError() const override { return m_lastError; }

    // Reads every report waiting on the bus; the bus's notifier calls it.
    void readBus();

private:
    void handle(_GstMessage *message);
    void seekTo(qint64 positionMs);
    void setPlaying(bool playing);
    void fail(const QString &reason);

    _GstElement *m_pipeline = nullptr;
    _GstBus *m_bus = nullptr;
    std::unique_ptr<QSocketNotifier> m_busNotifier;
    AudioMode m_mode = AudioMode::NotOpen;
    QString m_path;
    QString m_lastError;
    // The pipeline has prerolled (its first buffer waits at the sink) since it was opened or since
    // the last seek: only then does it take a seek.
    bool m_prerolled = false;
    // Asked to play (or to go on playing) rather than to hold.
    bool m_wantPlaying = false;
    // A start position asked for before the pipeline prerolled; sought once it has.
    qint64 m_pendingSeek = -1;
    // Where a seek goes, reported as the position until the pipeline has prerolled there.
    qint64 m_seekTarget = -1;
    mutable qint64 m_lastPosition = 0;
};

}  // namespace platform
