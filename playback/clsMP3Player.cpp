#include "playback/clsMP3Player.h"

#include "platform/audiobackend.h"

#include <algorithm>

using platform::AudioMode;

clsMP3Player::clsMP3Player(platform::IAudioBackend &backend) : m_backend(backend) {}

clsMP3Player::~clsMP3Player()
{
    stopPlayback();
}

void clsMP3Player::playSong(const QString &song, qint16 songDuration)
{
    m_backend.close();
    if (!song.isEmpty()) {
        m_backend.open(song);
        m_backend.playFrom(kStartPosition);
    }
    state = Playing;
    duration = songDuration;
}

void clsMP3Player::pausePlayback()
{
    m_backend.pause();
    state = Paused;
}

void clsMP3Player::resumePlayback()
{
    m_backend.resume();
    state = Playing;
}

void clsMP3Player::stopPlayback()
{
    m_backend.close();
    state = Stopped;
}

void clsMP3Player::jumpToTime(qint32 position)
{
    m_backend.playFrom(position);
}

qint16 clsMP3Player::getCurrentTrackPosition()
{
    const qint64 seconds = std::max<qint64>(0, m_backend.positionMs()) / 1000;
    return static_cast<qint16>(std::min<qint64>(seconds, 32767));
}

bool clsMP3Player::hasTrackFinished()
{
    const AudioMode mode = m_backend.mode();
    // A song that was asked to play but is not open (its location was refused) is as finished as
    // one that played to its end; the back end reports a file it could not open or decode as stopped.
    const bool finished = mode == AudioMode::Stopped || (mode == AudioMode::NotOpen && state == Playing);
    if (finished)
        stopPlayback();
    return finished;
}

QString clsMP3Player::convertSecondsToString(qint32 secs)
{
    const qint32 minutes = (secs % 3600) / 60;
    const qint32 seconds = secs % 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}
