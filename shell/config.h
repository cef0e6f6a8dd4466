#pragma once

#include "common/usermessage.h"

#include <QString>
#include <QStringList>

#include <array>

// The application-wide settings, kept in tarvex.ini beside the program.
constexpr int kSongColumnCount = 11;  // Title to Filename; the hidden Index column is not a setting

struct AppSettings {
    QString defaultExtractFormat;
    QString defaultExtractFolder;
    QString defaultPlaylistAction;
    QString defaultSongAction;
    QString playListsView;
    bool allowRemoteAccess = false;
    bool createITunesImportFiles = false;
    std::array<bool, kSongColumnCount> shownColumns{};    // all clear until loaded
    std::array<qint16, kSongColumnCount> columnWidths{};  // all 0 until loaded
};

AppSettings &appSettings();

// "Title", "Artist", "Album", "Genre", "Length", "Filesize", "TrackNbr", "Comments", "Rating",
// "Filetype", "Filename".
const QStringList &songColumnCaptions();

// The program's folder with a trailing "/": where tarvex.ini and the legacy tarvex.cfg lie.
QString settingsFolder();

void setDefaultColumnWidths();
void loadConfig();
void loadIniConfig(const QString &path);
// Writes tarvex.ini (not when running from a share). Returns what to tell the user of a failure;
// an empty message when the settings were saved (or need not be).
UserMessage saveConfig();
