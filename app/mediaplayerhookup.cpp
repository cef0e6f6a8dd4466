#include "app/mediaplayerhookup.h"

#include "browser/frmMain.h"
#include "playback/widgets/fraMediaPlayer.h"

#include <QBoxLayout>
#include <QItemSelectionModel>

MediaPlayerHookup::MediaPlayerHookup(frmMain &window, platform::IMixer &mixer) : m_window(window)
{
    // The panel fills the place the window keeps for it beside the list.
    QWidget *place = window.fraMediaPlayer();
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new fraMediaPlayer(*this, place);
    layout->addWidget(m_panel);

    QObject::connect(&window, &frmMain::loading, m_panel, [this, &mixer] { m_panel->initVolume(mixer); });
    // The panel reads the selection itself, at the start and at every step after it.
    QObject::connect(&window, &frmMain::playRequested, m_panel, [this] { m_panel->playSelectedSong(); });
}

void MediaPlayerHookup::createPlayer(platform::IAudioBackend &backend)
{
    m_panel->createPlayer(backend);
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
    const QModelIndex current = m_window.selectionModel()->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

bool MediaPlayerHookup::sidePanelShown() const
{
    return m_window.sidePanel != frmMain::SidePanel::None;
}

void MediaPlayerHookup::showPlayerPanel(bool visible)
{
    m_window.showMediaPlayer(visible);
}

clsITunesDB *MediaPlayerHookup::database() const
{
    return m_window.iTunesDB;
}
