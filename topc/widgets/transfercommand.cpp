/*
 * Opens the single Copy to PC window for the main view's selection, and writes M3U playlists. The
 * window is held in a QPointer: it is reused while it lives, and openCopyToPCWindow() returns null
 * once it is destroyed. Each Transfer first derives a folder piece from the selection and hands it
 * to the window only when one was derived.
 */
#include "topc/widgets/transfercommand.h"

#include "database/clsITunesDB.h"
#include "platform/filedialogs.h"
#include "platform/messagebox.h"
#include "topc/filenametemplate.h"
#include "topc/m3uexport.h"
#include "topc/widgets/frmCopyToPC.h"

#include <QPointer>

#include <optional>

namespace topc {

namespace {

QPointer<frmCopyToPC> s_window;

}  // namespace

QWidget *openCopyToPCWindow() { return s_window; }

bool runTransferCommand(QWidget *parent, clsITunesDB &db, const MainViewProvider &mainView)
{
    const ViewSelection view = mainView();
    // nullopt: leave the folder piece as it is.
    std::optional<QString> piece;
    if (view.playlistView) {
        const QList<qint32> &selected = view.playlists;
        // Some examples: {3} gives playlist 3's folder name plus "/", {2, 5} gives
        // kPlaylistNameTag plus "/", {0, 5} is refused, and {} leaves the window's piece as it is.
        if (selected.size() > 1 && selected.contains(0)) {
            platform::showMessage(platform::MessageIcon::Warning,
                                  QStringLiteral("Please select either <All Songs> OR 1 or more playlists."));
            return false;
        }
        if (selected.size() == 1)
            piece = playlistFolderName(db.getPlaylist(selected.first()).Title) + QLatin1Char('/');
        else if (selected.size() > 1)
            piece = kPlaylistNameTag + QLatin1Char('/');
    } else {
        const qint32 index = view.playlistIndex;
        // Outside the playlist view, an index of 0 or one at or beyond nbrIPodPlaylists gives an
        // empty piece. That empty piece clears the window's piece instead of keeping it.
        piece = index > 0 && index < db.nbrIPodPlaylists
                    ? playlistFolderName(db.getPlaylist(index).Title) + QLatin1Char('/')
                    : QString();
    }

    if (!s_window)
        s_window = new frmCopyToPC(parent, db, mainView);
    if (piece)
        s_window->strSelectedPlaylist = *piece;
    s_window->show();
    s_window->raise();
    s_window->activateWindow();
    // Activation comes from the window system; the folder box must not wait for it.
    s_window->activate();
    return true;
}

bool runM3UExportCommand(QWidget *parent, clsITunesDB &db, const QList<qint32> &songs)
{
    const QString path = platform::fileDialogs().saveFileName(parent, QStringLiteral("iPod.m3u"),
                                                              QStringLiteral("M3U Playlist"), QStringLiteral("*.m3u"));
    // A path refused here ends the command without any message.
    if (!isUsableM3UPath(path))
        return false;
    QString error;
    if (!writeM3UPlaylist(path, db, songs, &error, platform::eventPump())) {
        platform::showMessage(platform::MessageIcon::Error,
                              QStringLiteral("The playlist could not be written to %1 (%2).").arg(path, error));
        return false;
    }
    platform::showMessage(platform::MessageIcon::Information, kM3UExportedMessage);
    return true;
}

}  // namespace topc
