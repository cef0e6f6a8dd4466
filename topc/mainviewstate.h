#pragma once

#include <QList>

#include <functional>

// What the main window shows and has selected, as the transfer reads it when it starts.
struct MainViewState {
    bool isPlaylistView = false;
    qint32 currentPlaylistIndex = 0;   // the playlist whose songs are shown
    QList<qint32> selectedPlaylists;  // getSelectedPlayLists
    QList<qint32> selectedSongs;      // getSelectedSongList
};

// Asked for the main window's state at the moment it is needed.
using MainViewProvider = std::function<MainViewState()>;
