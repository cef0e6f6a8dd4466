#pragma once

#include "playback/songlistsource.h"

class fraMediaPlayer;
class frmMain;
namespace platform {
class IAudioBackend;
class IMixer;
}

// Puts the player panel into the main window and connects the two: the panel asks the window for
// its selection, its list and its panel switch; the window's load step sets up the panel's volume
// slider, and once the player is made the panel carries out the window's Play command. The mixer
// and the audio device are the caller's and outlive the window.
class MediaPlayerHookup : public ISongListSource {
public:
    MediaPlayerHookup(frmMain &window, platform::IMixer &mixer);
    MediaPlayerHookup(const MediaPlayerHookup &) = delete;
    MediaPlayerHookup &operator=(const MediaPlayerHookup &) = delete;

    // The last step but one of the start-up read: the player is made, over `backend`, and the Play
    // command becomes available.
    void createPlayer(platform::IAudioBackend &backend);
    // That step where the system cannot play at all: no player is made, yet the Play command is
    // available, so that the panel's play gate can tell the user what is missing.
    void createNoPlayer();
    fraMediaPlayer *panel() const { return m_panel; }

    QList<qint32> selectedSongs() const override;
    QList<qint32> songsInList() const override;
    qint32 focusedRow() const override;
    bool sidePanelShown() const override;
    void showPlayerPanel(bool visible) override;
    clsITunesDB *database() const override;

private:
    frmMain &m_window;
    fraMediaPlayer *m_panel;
};
