#include "app/mediaplayerhookup.h"

#include "browser/frmMain.h"
#include "playback/widgets/fraMediaPlayer.h"


MediaPlayerHookup::MediaPlayerHookup(frmMain &window, platform::IMixer &mixer) : m_window(window)
{
    // The window owns the panel; this object lives as long as the window.
    m_panel = new fraMediaPlayer(*this);
    window.setMediaPlayerPanel(m_panel);

    QObject::connect(&window, &frmMain::loading, m_panel, [this, &mixer] { m_panel->initVolume(mixer); });
    // The panel reads the selection itself, at the start and at every step after it.
    QObject::connect(&window, &frmMain::playRequested, m_panel, [this] { m_panel->playSelectedSong(); });
}

void MediaPlayerHookup::createPlayer(platform::IAudioBackend &backend)
{
    m_panel->createPlayer(backend);
    m_window.setCommandAvailable(MainCommand::Play, true);
}

void MediaPlayerHookup::createNoPlayer()
{
    m_window.setCommandAvailable(MainCommand::Play, true);
}

QList<qint32> MediaPlayerHookup::selectedSongs() const
{
    return m_window.getSelectedSongList();
}

QList<qint32> MediaPlayerHookup::songsInList() const
{
    return m_window.getAllSongsInList();
}

qint32 MediaPlayerHookup::focusedRow() const
{
    return m_window.currentRow() + 1;  // -1 (no current row) gives 0
}

bool MediaPlayerHookup::sidePanelShown() const
{
    return m_window.sidePanel() != frmMain::SidePanel::None;
}

void MediaPlayerHookup::showPlayerPanel(bool visible)
{
    m_window.showMediaPlayer(visible);
}

clsITunesDB *MediaPlayerHookup::database() const
{
    return m_window.iTunesDB();
}
