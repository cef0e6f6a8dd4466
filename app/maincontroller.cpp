#include "app/maincontroller.h"

#include "app/deletesongs.h"
#include "browser/frmMain.h"
#include "browser/presentresult.h"
#include "database/updateguard.h"

MainController::MainController(frmMain &window, QObject *parent) : QObject(parent), m_window(window)
{
    connect(&window, &frmMain::deleteRequested, this, &MainController::deleteSongs);
    window.setCommandAvailable(MainCommand::Delete, true);
}

void MainController::deleteSongs(const QList<qint32> &songs)
{
    clsITunesDB *db = m_window.iTunesDB();
    if (!db)
        return;
    const UpdateResult guard = checkUpdateGuard(*db, UpdateCommand::Delete);
    if (!guard.succeeded) {
        presentUpdateResult(guard);
        return;
    }
    // While the update runs (its progress window lets other events through), no command that
    // updates the iPod can start; the database object would refuse one anyway.
    const bool canDelete = m_window.isCommandAvailable(MainCommand::Delete);
    const bool canAdd = m_window.isCommandAvailable(MainCommand::ToIPod);
    m_window.setCommandAvailable(MainCommand::Delete, false);
    m_window.setCommandAvailable(MainCommand::ToIPod, false);
    const bool goOn = deleteSelectedSongs(*db, songs);
    m_window.setCommandAvailable(MainCommand::Delete, canDelete);
    m_window.setCommandAvailable(MainCommand::ToIPod, canAdd);
    if (!goOn)
        emit programMustEnd(1);
}
