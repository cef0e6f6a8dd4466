#pragma once

#include "platform/audiobackend.h"

#include <QSet>
#include <QStringList>

namespace platform {

// An audio device for tests: it plays nothing, records every call as a line ("open /x.mp3",
// "play 1100", "pause", "resume", "close") and lets the test move the song along.
class ScriptedAudioBackend : public IAudioBackend {
public:
    void open(const QString &path) override;
    void playFrom(qint64 positionMs) override;
    void pause() override;
    void resume() override;
    void close() override;
    AudioMode mode() const override { return m_mode; }
    qint64 positionMs() const override { return m_mode == AudioMode::NotOpen ? 0 : m_position; }
    QString lastError() const override { return QString(); }

    // The test's hand on the song.
    void setPosition(qint64 positionMs) { m_position = positionMs; }
    void finishSong();                          // the song has played to its end
    void failOn(const QString &path) { m_unplayable.insert(path); }  // this file will not decode

    const QStringList &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    QString openPath() const { return m_path; }

private:
    QStringList m_calls;
    QSet<QString> m_unplayable;
    QString m_path;
    AudioMode m_mode = AudioMode::NotOpen;
    qint64 m_position = 0;
};

}  // namespace platform
