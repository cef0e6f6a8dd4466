#pragma once

#include <QString>

namespace platform {
class IAudioBackend;
}

// Plays one song file at a time straight from the iPod. It has no timer of its own: the player
// panel asks it, once a second, whether the song has finished and where playback stands.
class clsMP3Player {
public:
    enum : qint32 { Playing = 0, Paused = 1, Stopped = 2 };

    explicit clsMP3Player(platform::IAudioBackend &backend);
    ~clsMP3Player();
    clsMP3Player(const clsMP3Player &) = delete;
    clsMP3Player &operator=(const clsMP3Player &) = delete;

    qint32 state = Stopped;
    qint16 duration = 0;  // seconds, of the song last given to playSong; kept for the caller

    // Closes any open song, opens `song` (a real path; empty when the song's location was refused)
    // and plays it from 1.1 seconds in.
    void playSong(const QString &song, qint16 songDuration);
    void pausePlayback();
    void resumePlayback();
    void stopPlayback();
    void jumpToTime(qint32 position);  // milliseconds
    // Whole seconds from the song's beginning.
    qint16 getCurrentTrackPosition();
    // True, after closing the song, when it has played to its end or could not be played at all.
    bool hasTrackFinished();

    // Seconds as m:ss within the hour: 65 gives 1:05, 3725 gives 2:05.
    static QString convertSecondsToString(qint32 secs);

    // Where a newly started song is first heard, in milliseconds.
    static constexpr qint32 kStartPosition = 1100;

private:
    platform::IAudioBackend &m_backend;
};
