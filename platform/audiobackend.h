#pragma once

#include <QString>

namespace platform {

// Where the open song stands. The end of a song, and a song that could not be opened or decoded,
// both read as Stopped: the caller only needs to know that nothing more will be heard from it.
enum class AudioMode { NotOpen, Playing, Paused, Stopped };

// The audio device that plays one song file at a time. At most one song is open: opening a new
// one closes the old one first. Nothing here blocks; a file is found and decoded while the
// program's event loop runs, and a failure shows up later as the mode Stopped.
class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // Opens the file at `path` (a real path) and leaves it stopped at its beginning.
    virtual void open(const QString &path) = 0;
    // Plays the open song from `positionMs` milliseconds on.
    virtual void playFrom(qint64 positionMs) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops and closes the open song; afterwards the mode is NotOpen.
    virtual void close() = 0;
    virtual AudioMode mode() const = 0;
    // Milliseconds from the song's beginning; 0 when nothing is open.
    virtual qint64 positionMs() const = 0;
    // Why the open song stopped early (not found, not decodable, no sound server); empty after a
    // normal end and while it plays.
    virtual QString lastError() const = 0;
};

}  // namespace platform
