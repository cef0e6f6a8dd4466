#include "database/stagedreplace.h"

#include "database/databasetransaction.h"
#include "platform/binaryfile.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"

void replaceByStagedCopy(const QString &path, const QByteArray &bytes)
{
    // The suffix of every staged file, so that the clean-up after a killed update finds this one too.
    const QString staged = path + DatabaseTransaction::kStagedSuffix;
    try {
        {
            platform::BinaryFile out(staged, platform::BinaryFile::Mode::Create);
            out.write(0, bytes);
            out.sync();
        }
        platform::renameFile(staged, path);
    } catch (const platform::RuntimeFailure &) {
        // A half-written copy does not stay beside the file.
        platform::removeFileQuietly(staged);
        throw;
    }
}
