/*
 * Every call is logged before its state check, so calls() lists even those that change nothing.
 * The mode runs from NotOpen to Stopped to Playing and Paused; close returns it to NotOpen.
 */
#include "platform/testing/scriptedaudiobackend.h"

namespace platform {

void ScriptedAudioBackend::open(const QString &path)
{
    m_calls << QStringLiteral("open ") + path;
    m_path = path;
    m_position = 0;
    m_mode = AudioMode::Stopped;
}

void ScriptedAudioBackend::playFrom(qint64 positionMs)
{
    m_calls << QStringLiteral("play %1").arg(positionMs);
    // Playing needs an opened file not marked by failOn; otherwise the mode and position stay as
    // they were.
    if (m_mode == AudioMode::NotOpen || m_unplayable.contains(m_path))
        return;
    m_position = positionMs;
    m_mode = AudioMode::Playing;
}

void ScriptedAudioBackend::pause()
{
    m_calls << QStringLiteral("pause");
    if (m_mode == AudioMode::Playing)
        m_mode = AudioMode::Paused;
}

void ScriptedAudioBackend::resume()
{
    m_calls << QStringLiteral("resume");
    if (m_mode == AudioMode::Paused)
        m_mode = AudioMode::Playing;
}

void ScriptedAudioBackend::close()
{
    m_calls << QStringLiteral("close");
    m_path.clear();
    m_mode = AudioMode::NotOpen;
}

// Not logged; only a playing song can finish.
void ScriptedAudioBackend::finishSong()
{
    if (m_mode == AudioMode::Playing)
        m_mode = AudioMode::Stopped;
}

}  // namespace platform
