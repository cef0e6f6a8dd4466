#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {

// The folder chooser, the open-file dialog for several files and the save-file dialog. The window program installs the Qt dialogs, tests a
// scripted double; without one every dialog counts as cancelled.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // A folder's full path, or empty when cancelled. `owner` (a window, may be null) owns the
    // dialog; `startFolder`, when not empty, is selected at the start.
    virtual QString chooseFolder(QObject *owner, const QString &startFolder) = 0;
    // The full paths of the chosen existing files, in the order the dialog gives them, or none when
    // cancelled. Several files may be chosen; the filters are offered in order, the first one
    // selected, each a name and its patterns ("MP3 files (*.mp3)").
    virtual QStringList openFileNames(QObject *owner, const QStringList &filters) = 0;
    // The full path of the file to write, or empty when cancelled. The dialog proposes `fileName`
    // and offers one filter, `filterName` matching `pattern` ("M3U Playlist", "*.m3u").
    virtual QString saveFileName(QObject *owner, const QString &fileName, const QString &filterName,
                                 const QString &pattern) = 0;
};

// Where a dialog starts when it is given no folder: `lastUsed` (the folder of the last answer of
// any dialog) while it is a folder, else the user's Music folder while it exists, else the home
// folder. Never the working folder, which is the program's own folder on the iPod.
QString dialogStartFolder(const QString &lastUsed, const QString &musicFolder, const QString &homeFolder);
// The same with the desktop's Music folder (XDG user dirs) and the user's home.
QString dialogStartFolder(const QString &lastUsed);

IFileDialogs &fileDialogs();
// Installs `dialogs` (not owned); nullptr restores the default that cancels.
void installFileDialogs(IFileDialogs *dialogs);

}  // namespace platform
