#pragma once

#include "playback/songlistsource.h"

class fraMediaPlayer;
class frmMain;
namespace platform {
class IAudioBackend;
class IMixer;
}

// Puts the player panel into the main window and connects the two: the panel asks the window for
// its selection, its list and its panel switch; the window's Play command and load step reach
// the panel. The audio device and the mixer are the caller's and outlive this.
class MediaPlayerHookup : public ISongListSource {
public:
    MediaPlayerHookup(frmMain &window, platform::IAudioBackend &backend, platform::IMixer &mixer);
    MediaPlayerHookup(const MediaPlayerHookup &) = delete;
    MediaPlayerHookup &operator=(const MediaPlayerHookup &) = delete;

    // The last step but one of the start-up read: the player is made.
    void createPlayer();
    fraMediaPlayer *panel() const { return m_panel; }

    QList<qint32> selectedSongs() const override;
    QList<qint32> songsInList() const override;
    qint32 focusedRow() const override;
    bool sidePanelShown() const override;
    void showPlayerPanel(bool visible) override;
    clsITunesDB *database() const override;

private:
    frmMain &m_window;
    platform::IAudioBackend &m_backend;
    fraMediaPlayer *m_panel;
};
