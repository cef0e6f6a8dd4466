/*
 * Keeps the player panel's stepping and display state. playSelectedSong records where playback
 * starts. getNextSong and getPrevSong move playOffset through the selection when two or more songs
 * are selected, and otherwise through the shown list counted from playStartIndex. playSong starts
 * a song and sets the texts the widget copies. timerStep, called once a second while
 * m_timerRunning is set, polls the player, steps on when a song ends, and stops the panel when no
 * step is left.
 */
#include "playback/playerpanellogic.h"

#include "database/clsITunesDB.h"
#include "database/clsSong.h"
#include "platform/ipodpath.h"
#include "playback/clsMP3Player.h"
#include "playback/songlistsource.h"
#include "shell/modMain.h"

#include <QList>

PlayerPanelLogic::PlayerPanelLogic(clsMP3Player &player, ISongListSource &songs) : m_player(player), m_songs(songs) {}

void PlayerPanelLogic::playSong(qint32 songIndex)
{
    clsITunesDB *db = m_songs.database();
    // No database, or an index outside the song table, starts nothing and leaves the current song,
    // the texts and the timer as they were.
    if (!db || songIndex < 0 || songIndex >= db->nbrIPodSongs)
        return;
    const clsSong &song = db->getSong(songIndex);
    // The file lies below the iPod root, whatever the case of its letters on this file system; a
    // location that would leave the iPod is given to the player as no file at all, which it
    // reports as finished, so the panel goes on to the next song.
    const QString path = platform::resolveIPodPath(getIPodRoot(false), song.filename).value_or(QString());
    // Lengths above 32767 seconds are capped to fit the player's qint16 duration.
    m_player.playSong(path, static_cast<qint16>(std::min<qint32>(song.length, 32767)));
    m_currentSong = songIndex;
    m_songInfo = getSongInfoText(song);
    m_playerStatus = QStringLiteral("Status: Playing");
    m_timerRunning = true;
}

void PlayerPanelLogic::playSelectedSong()
{
    const QList<qint32> selected = m_songs.selectedSongs();
    if (selected.isEmpty())
        return;
    if (!m_songs.sidePanelShown())
        m_songs.showPlayerPanel(true);
    playOffset = 0;
    // With one song selected, stepping runs through the whole shown list from the focused row.
    // With several selected, stepping indexes the selection itself, so playStartIndex is left as
    // it was.
    if (selected.size() == 1)
        playStartIndex = static_cast<qint16>(m_songs.focusedRow());
    playSong(selected.first());
}

bool PlayerPanelLogic::getNextSong()
{
    ++playOffset;
    const QList<qint32> selected = m_songs.selectedSongs();
    if (selected.size() < 2) {
        const QList<qint32> list = m_songs.songsInList();
        // Example: playback started from row 3 and Next was pressed twice, so playOffset is 2 and
        // position 5 plays list.at(4). With a four-song list, position 5 is past the end, so the
        // offset is put back and nothing changes.
        const qint32 position = playStartIndex + playOffset;  // from 1
        if (position >= list.size() + 1 || position < 1) {
            --playOffset;
            return false;
        }
        playSong(list.at(position - 1));
    } else {
        // Here playOffset indexes the selection directly: 0 is the first selected song, the one
        // playSelectedSong started.
        if (playOffset >= selected.size() || playOffset < 0) {
            --playOffset;
            return false;
        }
        playSong(selected.at(playOffset));
    }
    return true;
}

bool PlayerPanelLogic::getPrevSong()
{
    --playOffset;
    const QList<qint32> selected = m_songs.selectedSongs();
    if (selected.size() < 2) {
        const QList<qint32> list = m_songs.songsInList();
        const qint32 position = playStartIndex + playOffset;
        // Past the list's end too: the list may have become shorter since playback started.
        if (position <= 0 || position > list.size()) {
            ++playOffset;
            return false;
        }
        playSong(list.at(position - 1));
    } else {
        // Likewise a selection that has shrunk below the song that played.
        if (playOffset < 0 || playOffset >= selected.size()) {
            ++playOffset;
            return false;
        }
        playSong(selected.at(playOffset));
    }
    return true;
}

void PlayerPanelLogic::cmdPlayClick()
{
    // In the Stopped state this does nothing; only the Play command or Next and Previous start a
    // new song.
    if (m_player.state == clsMP3Player::Paused) {
        m_player.resumePlayback();
        m_timerRunning = true;
        m_playerStatus = QStringLiteral("Status: Playing");
    } else if (m_player.state == clsMP3Player::Playing) {
        m_player.pausePlayback();
        m_timerRunning = false;
        m_playerStatus = QStringLiteral("Status: Paused");
    }
}

void PlayerPanelLogic::cmdStopClick()
{
    m_player.stopPlayback();
    m_currentSong = -1;
    m_songs.showPlayerPanel(false);
    m_timerRunning = false;
    m_songInfo.clear();
    m_playerStatus = QStringLiteral("Status: Stopped");
    m_trackTime.clear();
}

void PlayerPanelLogic::cmdNextClick()
{
    if (!getNextSong())
        cmdStopClick();
}

void PlayerPanelLogic::cmdPrevClick()
{
    if (!getPrevSong())
        cmdStopClick();
}

void PlayerPanelLogic::timerStep()
{
    if (!m_player.hasTrackFinished()) {
        m_trackTime = QLatin1Char('[') + clsMP3Player::convertSecondsToString(m_player.getCurrentTrackPosition())
                      + QLatin1Char(']');
        return;
    }
    // hasTrackFinished has already closed the finished song. The next one starts, or at the end of
    // the list or selection the panel stops and hides.
    if (!getNextSong())
        cmdStopClick();
}

QString PlayerPanelLogic::getSongInfoText(const clsSong &song)
{
    // Each block is the label, then the value on its own line after one space; blocks are
    // separated by an empty line, as in "Title: \r\n X\r\n\r\nArtist: \r\n Y\r\n".
    const std::pair<const char *, const QString *> blocks[] = {
        {"Title: ", &song.Title},
        {"Artist: ", &song.Artist},
        {"Album: ", &song.Album},
        {"Length: ", &song.lengthMinsSecs},
        {"Rating: ", &song.displayedRating},
    };
    QString text;
    for (const auto &[label, value] : blocks) {
        if (!text.isEmpty())
            text += QLatin1String("\r\n");
        text += QLatin1String(label) + QLatin1String("\r\n ") + *value + QLatin1String("\r\n");
    }
    return text;
}
