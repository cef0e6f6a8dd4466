// Writing the iPod's own database again with the signature the iPod needs: the repair for a
// database another program left with a wrong one.
#include "database/clsITunesDB.h"
#include "database/databasetransaction.h"
#include "database/devicesigning.h"
#include "database/updatesession.h"
#include "platform/runtimefailure.h"

UpdateResult clsITunesDB::resignDatabase()
{
    if (!m_updateAllowed)
        return UpdateResult::failure(UpdateStep::UpdatesDisallowed, MessageKind::Warning, getUpdateDisallowedMessage());
    if (!m_deviceSigning.needsSignature())
        return UpdateResult::failure(UpdateStep::NothingToDo, MessageKind::Information,
                                     QStringLiteral("This iPod needs no signature on its database. Nothing was changed."));
    if (!m_deviceSigning.refusal.isEmpty())
        return UpdateResult::failure(UpdateStep::SigningUnavailable, MessageKind::Warning, m_deviceSigning.refusal);
    UpdateSession session(*this);
    if (const UpdateSession::Outcome outcome = session.begin(); outcome != UpdateSession::Outcome::Ready)
        return session.refusalFor(outcome);

    UpdateStep step = UpdateStep::Assemble;
    try {
        DatabaseTransaction transaction(session);
        // Only the bytes that were read and verified go into the new file.
        QByteArray image = session.verifiedBytes();
        applyDeviceSignature(image, m_deviceSigning);
        step = UpdateStep::Swap;
        if (transaction.commit(image) == DatabaseTransaction::Outcome::Changed)
            return session.refusalFor(UpdateSession::Outcome::Changed);
    } catch (const platform::RuntimeFailure &failure) {
        return UpdateResult::failure(
            step, MessageKind::Error,
            QStringLiteral("Tarvex could not update the iPod's database, which was left as it was.\r\n\r\n")
                + failure.description(),
            failure.path());
    }
    return UpdateResult::success();
}
