/*
 * Runs the checks an add or delete command makes before starting, in a fixed order: disallowed
 * updates first, then an iPod Shuffle, then a signing refusal. The first check that applies
 * decides the result.
 */
#include "database/updateguard.h"

#include "database/clsITunesDB.h"

UpdateResult checkUpdateGuard(const clsITunesDB &db, UpdateCommand command)
{
    if (!db.isUpdateAllowed())
        return UpdateResult::failure(UpdateStep::UpdatesDisallowed, MessageKind::Warning, db.getUpdateDisallowedMessage());
    if (db.isIPodShuffle) {
        // The two commands have always worded this differently.
        return UpdateResult::failure(
            UpdateStep::IPodShuffle, MessageKind::Information,
            command == UpdateCommand::ToIPod
                ? QStringLiteral("Sorry, iPod Shuffles are not currently supported for adding or removing music!")
                : QStringLiteral("Sorry, iPod Shuffles are not currently supported for adding/removing music!"));
    }
    // An empty refusal text lets the command through.
    if (const QString refusal = db.deviceSigning().refusal; !refusal.isEmpty())
        return UpdateResult::failure(UpdateStep::SigningUnavailable, MessageKind::Warning, refusal);
    return UpdateResult::success();
}
