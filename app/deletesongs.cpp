/*
 * Asks before deleting the selected songs, then lets the database's songDeleted signal step the
 * progress window for this call only. A RuntimeFailure from removeSongsFromIPod closes the window,
 * reports the failed reread and gives false. Any other outcome, a refusal included, gives true.
 */
#include "app/deletesongs.h"

#include "database/clsITunesDB.h"
#include "platform/messagebox.h"
#include "platform/runtimefailure.h"
#include "ui/frmProgress.h"
#include "ui/presentresult.h"

#include <QScopeGuard>

using platform::MessageIcon;

bool deleteSelectedSongs(clsITunesDB &db, QList<qint32> songs, QWidget *owner)
{
    // Nothing selected: there is nothing to ask about, and the database stays untouched.
    if (songs.isEmpty())
        return true;
    const qsizetype n = songs.size();
    if (platform::showMessage(MessageIcon::Question,
                              QStringLiteral("Are you sure you want to delete the %1 selected songs?").arg(n),
                              platform::MessageButtons::YesNo)
        != platform::MessageAnswer::Yes)
        return true;

    ProgressWindowRelay &progress = progressWindow();
    progress.setOwner(owner);
    // Each song cut out of the database is a line in the progress window, for this run only.
    const QMetaObject::Connection steps =
        QObject::connect(&db, &clsITunesDB::songDeleted, &progressWindow(), &ProgressWindowRelay::Increment);
    // The guard disconnects on every return, the exception path included, so later deletions do
    // not step this progress window.
    const auto endSteps = qScopeGuard([&steps] { QObject::disconnect(steps); });
    // One step per song plus four, so three songs set a total of 7.
    progress.SetupVars(static_cast<qint32>(n + 4), QStringLiteral("Delete songs from iPod"));
    progress.AddNewSection(QStringLiteral("Deleting selected songs from iPod..."));
    UpdateResult result;
    try {
        result = db.removeSongsFromIPod(songs);
    } catch (const platform::RuntimeFailure &failure) {
        frmProgress::instance()->close();
        presentFailedReread(failure);
        return false;
    }
    if (result.succeeded)
        progress.EndTransaction(0, 0, false);
    else
        frmProgress::instance()->close();
    presentUpdateResult(result);
    return true;
}
