/*
 * Wraps another audio back end and stands between the player and it: open runs the format check
 * first, and a refusal is kept in m_refusal until the next open or close. While a refusal stands,
 * playFrom, pause and resume do nothing, and the queries answer as a stopped device at position 0
 * with the refusal as its error; otherwise every call goes straight to the wrapped device. A kind
 * found playable is remembered, so it is checked once, while a refused kind is checked again at
 * each open.
 */
#include "playback/formatcheckedaudio.h"

FormatCheckedAudio::FormatCheckedAudio(std::unique_ptr<platform::IAudioBackend> device,
                                       std::function<QString(platform::AudioFormat)> missingFor,
                                       std::function<void(const QString &)> tell)
    : m_device(std::move(device)), m_missingFor(std::move(missingFor)), m_tell(std::move(tell))
{
}

void FormatCheckedAudio::open(const QString &path)
{
    m_refusal.clear();
    const platform::AudioFormat format = platform::audioFormatOfFile(path);
    const int kind = static_cast<int>(format);
    if (!m_playable.contains(kind)) {
        const QString missing = m_missingFor(format);
        if (!missing.isEmpty()) {
            // The wrapped device is closed so the song that was open before does not go on playing
            // behind the refusal.
            m_device->close();
            m_refusal = QStringLiteral("Songs of this kind cannot be played on this system: %1 is missing.").arg(missing);
            if (!m_told.contains(missing)) {
                m_told.insert(missing);
                m_tell(missing);
            }
            return;
        }
        m_playable.insert(kind);
    }
    m_device->open(path);
}

void FormatCheckedAudio::playFrom(qint64 positionMs)
{
    if (m_refusal.isEmpty())
        m_device->playFrom(positionMs);
}

void FormatCheckedAudio::pause()
{
    if (m_refusal.isEmpty())
        m_device->pause();
}

void FormatCheckedAudio::resume()
{
    if (m_refusal.isEmpty())
        m_device->resume();
}

void FormatCheckedAudio::close()
{
    m_refusal.clear();
    m_device->close();
}

platform::AudioMode FormatCheckedAudio::mode() const
{
    return m_refusal.isEmpty() ? m_device->mode() : platform::AudioMode::Stopped;
}

qint64 FormatCheckedAudio::positionMs() const
{
    return m_refusal.isEmpty() ? m_device->positionMs() : 0;
}

QString FormatCheckedAudio::lastError() const
{
    return m_refusal.isEmpty() ? m_device->lastError() : m_refusal;
}
