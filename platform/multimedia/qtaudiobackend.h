#pragma once

#include "platform/audiobackend.h"

#include <QObject>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace platform {

// The audio device over Qt Multimedia (QMediaPlayer with its GStreamer back end), played through
// the desktop's sound server. Needs a running Qt event loop for its work and its reports.
// Make one only where missingMediaBackend() finds nothing missing: without a back end that loads,
// Qt ends the program as the device is made.
class QtAudioBackend : public QObject, public IAudioBackend {
    Q_OBJECT

public:
    explicit QtAudioBackend(QObject *parent = nullptr);
    ~QtAudioBackend() override;

    void open(const QString &path) override;
    void playFrom(qint64 positionMs) override;
    void pause() override;
    void resume() override;
    void close() override;
    AudioMode mode() const override;
    qint64 positionMs() const override;

    // The reason the last song stopped early, for the command line; empty after a normal end.
    QString lastError() const { return m_lastError; }

private:
    void mediaStatusChanged();
    void failed(const QString &reason);

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    AudioMode m_mode = AudioMode::NotOpen;
    // A position asked for before the stream could seek; applied once it is buffered.
    qint64 m_pendingPosition = -1;
    // Where the open song stands, as the player last reported it (at most 100 ms old while it plays).
    qint64 m_position = 0;
    QString m_lastError;
};

}  // namespace platform
