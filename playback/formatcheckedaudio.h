#pragma once

#include "platform/audiobackend.h"
#include "platform/audioformat.h"

#include <QSet>

#include <functional>
#include <memory>

// An audio device that asks, before it opens a song, whether the system can play songs of its kind
// (an AAC song needs GStreamer's FFmpeg plug-in, which an MP3 does not). A song the system cannot
// play is not opened: it reads as stopped, so the player goes on as after a song that would not
// decode, and each missing part is told once per run.
class FormatCheckedAudio : public platform::IAudioBackend {
public:
    // `missingFor` names what playing a kind of song lacks (empty: nothing); `tell` is given that
    // name the first time a song is refused for it.
    FormatCheckedAudio(std::unique_ptr<platform::IAudioBackend> device,
                       std::function<QString(platform::AudioFormat)> missingFor,
                       std::function<void(const QString &missing)> tell);

    void open(const QString &path) override;
    void playFrom(qint64 positionMs) override;
    void pause() override;
    void resume() override;
    void close() override;
    platform::AudioMode mode() const override;
    qint64 positionMs() const override;
    QString lastError() const override;

private:
    std::unique_ptr<platform::IAudioBackend> m_device;
    std::function<QString(platform::AudioFormat)> m_missingFor;
    std::function<void(const QString &)> m_tell;
    QSet<int> m_playable;  // kinds found playable: not asked again
    QSet<QString> m_told;  // what is missing, as already told
    QString m_refusal;  // set while the open song is one the system cannot play
};
