#include "database/updateguard.h"

#include "database/clsITunesDB.h"
#include "platform/messagebox.h"

bool passesUpdateGuard(const clsITunesDB &db, UpdateCommand command)
{
    if (!db.isUpdateAllowed()) {
        platform::showMessage(platform::MessageIcon::Warning, db.getUpdateDisallowedMessage());
        return false;
    }
    if (db.isIPodShuffle) {
        // The two commands have always worded this differently.
        platform::showMessage(platform::MessageIcon::Information,
                              command == UpdateCommand::ToIPod
                                  ? QStringLiteral("Sorry, iPod Shuffles are not currently supported for adding or removing music!")
                                  : QStringLiteral("Sorry, iPod Shuffles are not currently supported for adding/removing music!"));
        return false;
    }
    return true;
}
