#pragma once

#include <QList>
#include <QtGlobal>

// The main window's commands whose work lies in other subsystems. The window only names them; the
// program's start connects each to the subsystem that carries it out and makes it available.
enum class MainCommand {
    Transfer,   // copy the selection to the PC: "To PC", "Transfer...", the "transfer" double-click
    M3UExport,  // "Create Winamp-type playlist"
    ToIPod,     // "To iPod"
    Play,       // "Play", the "play" double-click
    Options,    // "Tools" > "Options..."
    Delete,     // "Delete"
};
inline constexpr int kMainCommandCount = 6;

// What the window shows and what is selected in it when a command is given.
struct ViewSelection {
    bool playlistView = false;
    qint16 playlistIndex = -1;  // the playlist whose songs are shown, or the last one opened
    QList<qint32> playlists;    // the selected playlist slots (playlist view only)
    QList<qint32> songs;        // the selected songs; in the playlist view every song of the selected playlists
};
