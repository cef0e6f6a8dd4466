/*
 * Hands each main-window command to its handler, and each handler does nothing while the window
 * has no database. The commands that change the iPod, Delete and Copy to iPod, are withdrawn
 * through holdUpdateCommands while an update runs. A failed reread is shown, then emitted as
 * programMustEnd(1), which main turns into an exit with code 1.
 */
#include "app/maincontroller.h"

#include "app/deletesongs.h"
#include "browser/frmMain.h"
#include "database/clsITunesDB.h"
#include "database/updateguard.h"
#include "platform/messagebox.h"
#include "platform/runtimefailure.h"
#include "shell/widgets/frmOptions.h"
#include "toipod/widgets/frmCopyToIPod.h"
#include "toipod/widgets/toipodcommand.h"
#include "topc/widgets/frmCopyToPC.h"
#include "topc/widgets/transfercommand.h"
#include "ui/presentresult.h"

MainController::MainController(frmMain &window, QObject *parent) : QObject(parent), m_window(window)
{
    connect(&window, &frmMain::deleteRequested, this, &MainController::deleteSongs);
    window.setCommandAvailable(MainCommand::Delete, true);
    connect(&window, &frmMain::transferRequested, this, &MainController::transferToPC);
    window.setCommandAvailable(MainCommand::Transfer, true);
    connect(&window, &frmMain::m3uExportRequested, this, &MainController::exportM3U);
    window.setCommandAvailable(MainCommand::M3UExport, true);
    connect(&window, &frmMain::toIPodRequested, this, &MainController::copyToIPod);
    window.setCommandAvailable(MainCommand::ToIPod, true);
    connect(&window, &frmMain::optionsRequested, this, &MainController::showOptions);
    window.setCommandAvailable(MainCommand::Options, true);
    connect(&window, &frmMain::readAgainRequested, this, &MainController::readAgain);
}

void MainController::readAgain()
{
    clsITunesDB *db = m_window.iTunesDB();
    if (!db)
        return;
    // A copy or an update under way holds song indices of the tables a new read replaces.
    const auto *toPC = qobject_cast<frmCopyToPC *>(topc::openCopyToPCWindow());
    const frmCopyToIPod *toIPod = toipod::openCopyToIPodWindow();
    if (db->isUpdating() || (toPC && toPC->isRunning()) || (toIPod && toIPod->isRunning())) {
        platform::showMessage(platform::MessageIcon::Information, kBusyReadingAgainMessage);
        return;
    }
    try {
        // On a failure the return skips rebuilding the view, since the program is about to end.
        db->parseDBFile();
    } catch (const platform::RuntimeFailure &failure) {
        presentFailedReread(failure);
        emit programMustEnd(1);
        return;
    }
    m_window.refreshCurrentView();
}

// The Copy to PC window asks for the view and the selection again when its Transfer is pressed,
// since the main window stays usable while it is open.
void MainController::transferToPC()
{
    clsITunesDB *db = m_window.iTunesDB();
    if (!db)
        return;
    frmMain *window = &m_window;
    topc::runTransferCommand(window, *db, [window] { return window->currentSelection(); });
}

void MainController::copyToIPod()
{
    clsITunesDB *db = m_window.iTunesDB();
    if (!db)
        return;
    frmMain *window = &m_window;
    frmCopyToIPod *copyWindow = toipod::runToIPodCommand(window, *db, [window] { window->refreshCurrentView(); });
    // Null means runToIPodCommand opened no window, so there is nothing to connect.
    if (!copyWindow)
        return;
    connect(copyWindow, &frmCopyToIPod::programMustEnd, this, &MainController::programMustEnd, Qt::UniqueConnection);
    // UniqueConnection matters because a second Copy to iPod command can hand back the same
    // window. A doubled connection would call holdUpdateCommands(true) twice, and the second call
    // would save the withdrawn state, leaving both commands disabled afterwards.
    connect(copyWindow, &frmCopyToIPod::runningChanged, this, &MainController::holdUpdateCommands, Qt::UniqueConnection);
}

void MainController::holdUpdateCommands(bool hold)
{
    // While one update runs (its progress lets other events through), the commands that update the
    // iPod wait; the database object would refuse them anyway, after they had asked their questions.
    if (hold) {
        // Releasing restores what the window showed before the hold rather than forcing true, so
        // each hold must be released before the next one.
        m_heldDelete = m_window.isCommandAvailable(MainCommand::Delete);
        m_heldToIPod = m_window.isCommandAvailable(MainCommand::ToIPod);
        m_window.setCommandAvailable(MainCommand::Delete, false);
        m_window.setCommandAvailable(MainCommand::ToIPod, false);
    } else {
        m_window.setCommandAvailable(MainCommand::Delete, m_heldDelete);
        m_window.setCommandAvailable(MainCommand::ToIPod, m_heldToIPod);
    }
}

void MainController::exportM3U(const QList<qint32> &songs)
{
    if (clsITunesDB *db = m_window.iTunesDB())
        topc::runM3UExportCommand(&m_window, *db, songs);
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
    // A refusing guard is only presented: nothing is withdrawn and nothing is asked.
    const UpdateResult guard = checkUpdateGuard(*db, UpdateCommand::Delete);
    if (!guard.succeeded) {
        presentUpdateResult(guard);
        return;
    }
    holdUpdateCommands(true);
    const bool goOn = deleteSelectedSongs(*db, songs, &m_window);
    // The release comes before programMustEnd, so the commands come back on the path that ends the
    // program too.
    holdUpdateCommands(false);
    if (!goOn)
        emit programMustEnd(1);
}
