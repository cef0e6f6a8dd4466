#pragma once

#include <QList>
#include <QtGlobal>

// What the window shows and what is selected in it when a command is given.
struct ViewSelection {
    bool playlistView = false;
    qint16 playlistIndex = -1;  // the playlist whose songs are shown, or the last one opened
    QList<qint32> playlists;    // the selected playlist slots (playlist view only)
    QList<qint32> songs;        // the selected songs; in the playlist view every song of the selected playlists
};
