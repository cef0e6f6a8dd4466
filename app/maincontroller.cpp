#include "app/maincontroller.h"

#include "app/deletesongs.h"
#include "browser/frmMain.h"
#include "browser/presentresult.h"
#include "database/updateguard.h"
#include "shell/frmOptions.h"

MainController::MainController(frmMain &window, QObject *parent) : QObject(parent), m_window(window)
{
    connect(&window, &frmMain::deleteRequested, this, &MainController::deleteSongs);
    window.setCommandAvailable(MainCommand::Delete, true);
    connect(&window, &frmMain::optionsRequested, this, &MainController::showOptions);
    window.setCommandAvailable(MainCommand::Options, true);
}

void MainController::showOptions()
{
    frmOptions options(&m_window);
    options.exec();
    m_window.resizeColumns();  // changed percentages take effect at once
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
    if (!deleteSelectedSongs(*db, songs))
        emit programMustEnd(1);
}
