#pragma once

#include <QString>

class clsMP3Player;
class ISongListSource;
struct clsSong;

// The player panel without its window: which song plays next, and what the panel's labels, its
// text box and its one-second timer show. The panel's widgets copy this state after every call.
class PlayerPanelLogic {
public:
    PlayerPanelLogic(clsMP3Player &player, ISongListSource &songs);

    // The Play command: starts playback from the selection.
    void playSelectedSong();
    // Play the next or previous song and return true, or change nothing and return false.
    bool getNextSong();
    bool getPrevSong();

    // The buttons.
    void cmdPlayClick();
    void cmdStopClick();
    void cmdNextClick();
    void cmdPrevClick();
    // The timer's event, once a second while it runs.
    void timerStep();

    static QString getSongInfoText(const clsSong &song);

    // Where playback stands in the list.
    qint16 playStartIndex = 0;  // row (from 1) of the focused row when playback last started from one song
    qint16 playOffset = 0;      // songs moved by Next and Previous since playback started

    // What the panel shows.
    const QString &songInfo() const { return m_songInfo; }
    const QString &playerStatus() const { return m_playerStatus; }
    const QString &trackTime() const { return m_trackTime; }
    bool timerRunning() const { return m_timerRunning; }
    // The song-table index of the song last started; -1 when stopped.
    qint32 currentSong() const { return m_currentSong; }

private:
    void playSong(qint32 songIndex);

    clsMP3Player &m_player;
    ISongListSource &m_songs;
    QString m_songInfo;
    QString m_playerStatus = QStringLiteral("Status: Stopped");
    QString m_trackTime = QStringLiteral("[0:00]");
    bool m_timerRunning = false;
    qint32 m_currentSong = -1;
};
