/*
 * Plays one local file at a time through a QMediaPlayer, keeping its own mode, position and error,
 * which the player's signals update. open() checks the file and sets the source. playFrom() starts
 * play and holds an early seek in m_pendingPosition. mediaStatusChanged() applies that seek once
 * buffered, marks the end of the song, or turns invalid media into an error through failed().
 * close() resets everything to NotOpen.
 */
#include "platform/multimedia/qtaudiobackend.h"

#include "platform/multimedia/playbacksupport.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace platform {

QtAudioBackend::QtAudioBackend(QObject *parent) : QObject(parent)
{
    // Runs before the player exists, so Qt loads the back end named in QT_MEDIA_BACKEND.
    chooseMediaBackend();
    m_player = std::make_unique<QMediaPlayer>();
    m_output = std::make_unique<QAudioOutput>();
    m_player->setAudioOutput(m_output.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this] { mediaStatusChanged(); });
    // QMediaPlayer::position() asks the pipeline there and then (a query that takes the sink's
    // locks); the player reports where it stands every 100 ms while it plays, and on every seek.
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) { m_position = position; });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &text) {
                // failed() keeps only the first error text and ignores reports while nothing is
                // open.
                if (error != QMediaPlayer::NoError)
                    failed(text);
            });
}

QtAudioBackend::~QtAudioBackend()
{
    m_player->stop();
}

void QtAudioBackend::open(const QString &path)
{
    // close() drops the old source and any pending seek. The mode then becomes Stopped even for a
    // missing file, so the song counts as open.
    close();
    m_lastError.clear();
    m_mode = AudioMode::Stopped;
    // A file that is not there is known at once; the decoder's verdict on the others comes later.
    if (!QFileInfo(path).isFile()) {
        m_lastError = QStringLiteral("No such file: %1").arg(path);
        return;
    }
    m_player->setSource(QUrl::fromLocalFile(path));
    m_position = 0;
}

void QtAudioBackend::playFrom(qint64 positionMs)
{
    if (m_player->source().isEmpty() || !m_lastError.isEmpty())
        return;  // nothing to play: the mode stays Stopped
    m_mode = AudioMode::Playing;
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    const bool ready = status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::BufferingMedia
                       || status == QMediaPlayer::EndOfMedia;
    // A seek goes straight to the player only when the media is loaded and the player is playing
    // or paused; otherwise it waits for BufferedMedia.
    if (ready && m_player->playbackState() != QMediaPlayer::StoppedState) {
        m_player->setPosition(positionMs);
        m_player->play();
        return;
    }
    // The pipeline takes a seek only once it plays; until then the position waits here.
    m_pendingPosition = positionMs > 0 ? positionMs : -1;
    m_player->play();
}

void QtAudioBackend::pause()
{
    if (m_mode != AudioMode::Playing)
        return;
    m_player->pause();
    m_mode = AudioMode::Paused;
}

void QtAudioBackend::resume()
{
    if (m_mode != AudioMode::Paused)
        return;
    m_player->play();
    m_mode = AudioMode::Playing;
}

void QtAudioBackend::close()
{
    m_pendingPosition = -1;
    if (!m_player->source().isEmpty()) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    m_mode = AudioMode::NotOpen;
    m_position = 0;
}

AudioMode QtAudioBackend::mode() const
{
    return m_mode;
}

qint64 QtAudioBackend::positionMs() const
{
    if (m_mode == AudioMode::NotOpen)
        return 0;
    // An unapplied seek is reported as the position: after playFrom(30000), this reads 30000
    // before buffering ends.
    if (m_pendingPosition >= 0)
        return m_pendingPosition;
    return m_position;
}

void QtAudioBackend::mediaStatusChanged()
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::BufferedMedia:
        if (m_pendingPosition >= 0 && m_mode != AudioMode::NotOpen) {
            const qint64 position = m_pendingPosition;
            // Cleared before setPosition, so a later BufferedMedia report does not seek again.
            m_pendingPosition = -1;
            m_player->setPosition(position);
        }
        break;
    case QMediaPlayer::EndOfMedia:
        // Only a playing or paused song becomes Stopped at its end.
        if (m_mode == AudioMode::Playing || m_mode == AudioMode::Paused)
            m_mode = AudioMode::Stopped;
        m_pendingPosition = -1;
        break;
    case QMediaPlayer::InvalidMedia:
        failed(QStringLiteral("Not a playable file: %1").arg(m_player->source().toLocalFile()));
        break;
    default:
        break;
    }
}

void QtAudioBackend::failed(const QString &reason)
{
    if (m_mode == AudioMode::NotOpen)
        return;
    if (m_lastError.isEmpty())
        m_lastError = reason;
    m_pendingPosition = -1;
    m_mode = AudioMode::Stopped;
}

}  // namespace platform
